// Playing without a pointer: a whole game from the main menu to the game over and back, once by
// `key` script lines alone and once by SDL game controller events alone.
#include "KeysFixture.h"

#include "../ui/UiFixture.h"
#include "app/InterfaceDump.h"
#include "ui/FocusRing.h"

#include "model/GameState.h"
#include "screens/OptionsScreen.h"
#include "screens/SelectionScreen2.h"
#include "camera/GesturePanOrbit.h"
#include "app/InterfaceStyle.h"
#include "engine/ui/Slider.h"
#include "engine/core/Screen.h"
#include "engine/ui/UiImage.h"

#include <glm/trigonometric.hpp>

#include <cmath>
#include <functional>
#include <map>
#include <set>

namespace tilvo::testing {
namespace {

class WholeGame : public KeysFixture, public ::testing::WithParamInterface<bool> {};

TEST_P(WholeGame, IsPlayedAndWonFromTheMenusAndBack) {
    const bool pad = GetParam();
    ASSERT_EQ(Top(), "MainMenuScreen");
    EXPECT_EQ(FocusedName(), "Play") << "the focus starts on the main action";

    Do(Action::Press, pad);
    Wait(0.7f);
    ASSERT_EQ(Top(), "SelectionScreen2");
    EXPECT_EQ(FocusedName(), "Start");
    Do(Action::Press, pad);
    Wait(1.2f);
    ASSERT_EQ(Top(), "none");
    ASSERT_EQ(State().State, GameState::GameStates::Running);

    // Back in a game opens the pause menu; back again resumes.
    Do(Action::Back, pad);
    Wait(0.7f);
    ASSERT_EQ(Top(), "OptionsScreen");
    EXPECT_TRUE(dynamic_cast<OptionsScreen&>(*game.screenManager->optionsScreen).inGame);
    EXPECT_EQ(State().State, GameState::GameStates::Paused);
    Do(Action::Back, pad);
    Wait(0.7f);
    ASSERT_EQ(Top(), "none");
    ASSERT_EQ(State().State, GameState::GameStates::Running);

    const std::size_t pairs = Manager().GetBoardHelper()->Pieces().Size() / 2;
    for (std::size_t pair = 0; pair < pairs; ++pair) {
        const auto [a, b] = ClosedPair();
        ASSERT_FALSE(a.empty());
        ASSERT_TRUE(OpenByKeys(a, pad)) << a;
        ASSERT_TRUE(OpenByKeys(b, pad)) << b;
        Wait(0.6f);  // the match check
        ASSERT_TRUE(Piece(a).IsOpen() && Piece(b).IsOpen()) << a << " " << b;
    }
    EXPECT_EQ(Game().matches, static_cast<int>(pairs));
    EXPECT_EQ(Game().moves, static_cast<int>(pairs)) << "every turn was a match";

    Wait(3.0f);  // the board shakes away, the game over slides in
    ASSERT_EQ(Top(), "GameOverScreen");
    EXPECT_EQ(FocusedName(), "Play Again");
    Do(Action::Back, pad);
    Wait(0.8f);
    EXPECT_EQ(Top(), "MainMenuScreen");
    EXPECT_EQ(FocusedName(), "Play");
}

INSTANTIATE_TEST_SUITE_P(Input, WholeGame, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? std::string("GamePad") : std::string("KeyLines"); });

// Scripts turn the board with its own keys to any side, far sides and the bottom included, and
// leave it at rest there, so a tap on any piece of that side lands.
TEST_F(KeysFixture, TurnToBringsEverySideOfTheBoardRound) {
    StartFromMenus();
    Wait(1.2f);
    ASSERT_EQ(State().State, GameState::GameStates::Running);
    std::map<char, std::string> bySide;  // the first character of a piece's name is its side
    for (const auto& [name, piece] : Manager().GetBoardHelper()->Pieces()) bySide.emplace(name[0], name);
    ASSERT_EQ(bySide.size(), 6u);
    const float squarely = std::cos(glm::radians(18.0f));
    for (const char side : {'2', '5', '3', '0', '4', '1', '5'}) {
        const std::string name = bySide.at(side);
        Script("turn-to " + name + "\n");
        const auto facing = PieceFacing(player->GetScene(), name);
        ASSERT_TRUE(facing);
        EXPECT_GE(facing->z, squarely) << name;
        EXPECT_TRUE(LocatePiece(player->GetScene(), name)) << name << " is not on screen";
        const engine::Vector3 before = *facing;
        Wait(1.0f);
        EXPECT_LT(glm::length(*PieceFacing(player->GetScene(), name) - before), 0.01f) << "the board was still turning after " << name;
    }
    EXPECT_FALSE(runtime->GetInput().GetKey(engine::KeyCode::D) || runtime->GetInput().GetKey(engine::KeyCode::A) ||
                 runtime->GetInput().GetKey(engine::KeyCode::W) || runtime->GetInput().GetKey(engine::KeyCode::S))
        << "a turning key was left held";
}

}  // namespace
}  // namespace tilvo::testing

namespace tilvo::testing {
namespace {

// Where the focus may go on each screen and dialog, walked all the way round both ways.
struct FocusCase {
    const char* name;
    std::function<void(KeysFixture&, GameManager&, ScreenManager&)> open;
    const char* top;          // the screen on top once it is open
    const char* neverFocused; // an element shown elsewhere that must not take the focus here; "" for none
    friend void PrintTo(const FocusCase& c, std::ostream* out) { *out << c.name; }
};

class FocusWalk : public KeysFixture, public ::testing::WithParamInterface<FocusCase> {
public:
    using KeysFixture::Wait;
    using KeysFixture::StartFromMenus;
};

TEST_P(FocusWalk, RestsOnlyOnShownControlsThatTakeInput) {
    const FocusCase& c = GetParam();
    c.open(*this, Manager(), *game.screenManager);
    Wait(0.8f);
    ASSERT_EQ(Top(), c.top);
    FocusNavigator& navigator = Navigator();
    engine::GameObject* layer = navigator.ActiveLayer();
    ASSERT_NE(layer, nullptr);
    const std::size_t count = navigator.Candidates().size();
    ASSERT_GT(count, 0u);
    std::set<const engine::PointerTarget*> visited;
    auto check = [&](const char* when) {
        const engine::PointerTarget* focused = navigator.Focused();
        ASSERT_NE(focused, nullptr) << when;
        const std::string name = focused->GetGameObject().Name();
        EXPECT_TRUE(FocusNavigator::IsFocusable(*focused)) << name << " " << when;
        bool inside = false;
        for (const engine::GameObject* o = &focused->GetGameObject(); o; o = o->Parent()) inside = inside || o == layer;
        EXPECT_TRUE(inside) << name << " is not on what takes input now";
        EXPECT_NE(name, c.neverFocused) << when;
        EXPECT_TRUE(navigator.RingShown()) << when;
        visited.insert(focused);
    };
    for (std::size_t i = 0; i < count + 2; ++i) {
        Do(Action::Down, false);
        check("going down");
    }
    for (std::size_t i = 0; i < count + 2; ++i) {
        Do(Action::Up, false);
        check("going up");
    }
    EXPECT_EQ(visited.size(), count) << "every control can be reached";
}

// On a phone held upright, where the gaps are narrowest: the ring goes round the focused element
// with its corners (round round a pill), and never onto anything else that takes taps.
TEST_P(FocusWalk, TheRingFollowsItsElementAndStaysInsideTheGapsOnAPhone) {
    const FocusCase& c = GetParam();
    engine::Screen::Set(390, 844, 160.0f);
    c.open(*this, Manager(), *game.screenManager);
    Wait(0.8f);
    ASSERT_EQ(Top(), c.top);
    FocusNavigator& navigator = Navigator();
    const std::size_t count = navigator.Candidates().size();
    const auto overlap = [](const engine::Rect& a, const engine::Rect& b) {
        const engine::Rect i = a.Intersection(b);
        return i.Size.x > 0.5f && i.Size.y > 0.5f;
    };
    for (std::size_t i = 0; i < count + 1; ++i) {
        Do(Action::Down, false);
        Wait(0.05f);
        const engine::PointerTarget* focused = navigator.Focused();
        ASSERT_NE(focused, nullptr);
        ASSERT_TRUE(navigator.RingShown());
        const InterfaceSnapshot shown = InterfaceDump::Take(player->GetScene(), game.screenManager, {390, 844});
        std::string path;  // the focused element's path in the dump: its canvas's object down to it
        for (const engine::GameObject* o = &focused->GetGameObject(); o; o = o->Parent()) path = o->Name() + (path.empty() ? "" : "/" + path);
        const InterfaceElement* ring = nullptr;
        const InterfaceElement* marked = nullptr;
        for (const InterfaceElement& e : shown.elements) {
            if (e.path == "FocusCanvas/FocusRing") ring = &e;
            if (e.path == path) marked = &e;
        }
        ASSERT_NE(ring, nullptr);
        ASSERT_NE(marked, nullptr) << focused->GetGameObject().Name();
        SCOPED_TRACE(marked->path);
        // What else takes taps on the same screen or dialog; a layer under it is covered by design.
        for (const InterfaceElement& e : shown.elements) {
            const bool control = e.kind == "button" || e.kind == "toggle" || e.kind == "slider" || e.interactable;
            const bool related = e.path.starts_with(marked->path) || marked->path.starts_with(e.path + "/");
            if (control && !related && e.layer == marked->layer) {
                EXPECT_FALSE(overlap(ring->rect, e.rect)) << "the ring covers " << e.path;
            }
        }
        const auto* image = focused->GetGameObject().GetComponent<engine::UiImage>();
        const auto* look = navigator.Ring->GetGameObject().GetComponent<FocusRing>();
        ASSERT_NE(look, nullptr);
        const engine::InterfaceRect own = engine::InterfaceRect::Of(*focused->GetGameObject().GetComponent<engine::RectTransform>());
        if (image && image->cornerRadius * own.scale.y * 2 >= own.screen.Size.y - 1) {
            EXPECT_GE(look->Radius(), ring->rect.Size.y * 0.45f) << "a pill's ring is round at its ends";
        }
    }
    engine::Screen::Set(1280, 720, 96.0f);
}

// A first start: Play wobbles for attention, and never onto the buttons around it.
TEST_F(KeysFixture, PlayWobblesInsideTheGapToItsNeighboursOnAPhone) {
    engine::Screen::Set(390, 844, 160.0f);
    const auto overlap = [](const engine::Rect& a, const engine::Rect& b) {
        const engine::Rect i = a.Intersection(b);
        return i.Size.x > 0.5f && i.Size.y > 0.5f;
    };
    float grown = 0, shrunk = 1e9f;
    for (int frame = 0; frame < 60; ++frame) {
        player->Step();
        const InterfaceSnapshot shown = InterfaceDump::Take(player->GetScene(), game.screenManager, {390, 844});
        const InterfaceElement* play = InterfaceDump::Find(shown, "OnClickMainMenuPlay");
        ASSERT_NE(play, nullptr);
        grown = std::max(grown, play->rect.Size.y);
        shrunk = std::min(shrunk, play->rect.Size.y);
        for (const InterfaceElement& e : shown.elements)
            if (e.kind == "button" && e.path != play->path && e.layer == play->layer) {
                EXPECT_FALSE(overlap(play->rect, e.rect)) << e.path << " at frame " << frame;
            }
    }
    EXPECT_GT(grown, shrunk * 1.04f) << "it does wobble";
    engine::Screen::Set(1280, 720, 96.0f);
}

const FocusCase FocusCases[] = {
    {"MainMenu", [](KeysFixture&, GameManager&, ScreenManager&) {}, "MainMenuScreen", ""},
    {"Options", [](KeysFixture&, GameManager& m, ScreenManager&) { m.OnClickOptions(); }, "OptionsScreen", "Quit"},
    {"PauseMenu",
     [](KeysFixture& f, GameManager& m, ScreenManager&) {
         static_cast<FocusWalk&>(f).StartFromMenus();
         static_cast<FocusWalk&>(f).Wait(1.2f);
         m.OnClickOptions();
     },
     "OptionsScreen", ""},
    {"Selection", [](KeysFixture&, GameManager& m, ScreenManager&) { m.OnClickMainMenuPlay(); }, "SelectionScreen2", ""},
    {"About", [](KeysFixture&, GameManager& m, ScreenManager&) { m.OnClickAbout(); }, "AboutScreen", ""},
    {"YesNoOverMainMenu", [](KeysFixture&, GameManager&, ScreenManager& s) { s.PushYesNoDialog("Sure?", "Really?", nullptr); },
     "MainMenuScreen", "Play"},
};
INSTANTIATE_TEST_SUITE_P(Screens, FocusWalk, ::testing::ValuesIn(FocusCases), [](const auto& info) { return std::string(info.param.name); });

// A yes/no dialog starts on its safe answer: Return, or Back, answers No; Yes is one step away.
// Yes, the answer that cannot be taken back, looks it (red); No does not.
TEST_F(KeysFixture, ADialogStartsOnTheSafeAnswerAndYesLooksDestructive) {
    for (const Action answer : {Action::Press, Action::Back}) {
        std::vector<int> answers;
        game.screenManager->PushYesNoDialog("Quit?", "Leave the game?", [&answers](int button) { answers.push_back(button); });
        Wait(0.6f);
        EXPECT_EQ(FocusedName(), "Button - No");
        engine::GameObject* dialog = Navigator().ActiveLayer();
        ASSERT_NE(dialog, nullptr);
        const auto colour = [dialog](const char* path) { return dialog->Find(path)->GetComponent<engine::UiImage>()->color; };
        EXPECT_EQ(colour("DialogPanel/Footer/Buttons/Button - Yes"), style::Decline);
        EXPECT_NE(colour("DialogPanel/Footer/Buttons/Button - No"), style::Decline);
        EXPECT_NE(colour("DialogPanel/Footer/Buttons/Button - No"), style::Confirm) << "the safe answer does not invite as a go-ahead";
        Do(answer, false);
        Wait(0.6f);
        EXPECT_EQ(answers, std::vector<int>{1});
        EXPECT_EQ(FocusedName(), "Play") << "the screen under it has the focus again";
    }
    std::vector<int> answers;
    game.screenManager->PushYesNoDialog("Quit?", "Leave the game?", [&answers](int button) { answers.push_back(button); });
    Wait(0.6f);
    Do(Action::Left, false);
    EXPECT_EQ(FocusedName(), "Button - Yes");
    Do(Action::Press, false);
    Wait(0.6f);
    EXPECT_EQ(answers, std::vector<int>{0});
}

TEST_F(KeysFixture, ASliderMovesWithLeftAndRight) {
    Manager().OnClickOptions();
    Wait(0.7f);
    auto& options = dynamic_cast<OptionsScreen&>(*game.screenManager->optionsScreen);
    for (int i = 0; i < 20 && Navigator().Focused() != options.SpinSpeed; ++i) Do(Action::Down, false);
    ASSERT_EQ(Navigator().Focused(), options.SpinSpeed);
    const float before = options.SpinSpeed->Value();
    Do(Action::Right, false);
    EXPECT_GT(options.SpinSpeed->Value(), before);
    EXPECT_EQ(game.orbit->OrbitYSpeed, options.SpinSpeed->Value()) << "through the slider's own change";
    Do(Action::Left, false);
    EXPECT_FLOAT_EQ(options.SpinSpeed->Value(), before);
    EXPECT_EQ(Navigator().Focused(), options.SpinSpeed) << "left and right stay on the slider";
}

}  // namespace
}  // namespace tilvo::testing

#include "BuildSettings.h"
#include "camera/MovementControl.h"

namespace tilvo::testing {
namespace {

// The developer's keys keep theirs while their tools are on: the cheats' S saves and does not
// turn the board; with free flight running, W/A/S/D and the arrows fly the camera only.
TEST_F(KeysFixture, TheDevelopersKeysWinWhileTheirToolsAreOn) {
    if constexpr (!build::DeveloperShortcuts) GTEST_SKIP() << "a player's build has no developer shortcuts";
    StartFromMenus();
    Wait(1.2f);
    engine::LogCapture log;
    Script("key BackQuote\nkey S\nwait 0.5\n");
    EXPECT_TRUE(log.Contains("CHEAT: FORCE SAVE"));
    EXPECT_EQ(game.orbit->XDegrees(), 0.0f) << "S saved and did not turn the board";
    Script("key BackQuote\nkey S\nwait 0.5\n");  // cheats off: S turns the board again
    EXPECT_NE(game.orbit->XDegrees(), 0.0f);

    auto* flight = player->GetScene().FindObjectOfType<MovementControl>(true);
    ASSERT_NE(flight, nullptr);
    flight->ResumeControl();
    const float yaw = game.orbit->YDegrees();
    Script("key RightArrow\nkey D\nwait 0.5\n");
    EXPECT_EQ(Pieces().Highlighted(), nullptr);
    EXPECT_EQ(game.orbit->YDegrees(), yaw);
    flight->PauseControl();
    Script("key RightArrow\n");
    EXPECT_NE(Pieces().Highlighted(), nullptr) << "the board has the arrows back";
}

}  // namespace
}  // namespace tilvo::testing

namespace tilvo::testing {
namespace {

// Quitting a game from the pause menu pops the menu while its dialog blocks it; the next time
// the options open they still take input (by keys as by taps).
TEST_F(KeysFixture, TheOptionsTakeInputAgainAfterQuittingAGameFromThem) {
    StartFromMenus();
    Wait(1.2f);
    Manager().OnClickOptions();
    Wait(0.7f);
    Manager().OnClickQuitGame();
    Wait(0.6f);
    Do(Action::Left, false);  // the ring shows, on No
    Do(Action::Left, false);  // Yes
    Do(Action::Press, false);
    Wait(1.5f);
    ASSERT_EQ(Top(), "MainMenuScreen");
    Manager().OnClickOptions();
    Wait(0.7f);
    ASSERT_EQ(Top(), "OptionsScreen");
    EXPECT_TRUE(engine::CanvasGroup::IsInteractable(*game.screenManager->optionsScreen->UIScreen));
    EXPECT_EQ(FocusedName(), "Close");
}

}  // namespace
}  // namespace tilvo::testing
namespace tilvo::testing {
namespace {

// The selection by keys alone, on a phone held either way, with more themes than its list shows:
// the focus starts on Start, Down walks Back, the boards, every theme in list order and Start
// (Up the same the other way), and Return on a theme picks it and keeps the focus there.
class SelectionKeys : public KeysFixture, public ::testing::WithParamInterface<engine::Vector2> {
protected:
    std::vector<std::shared_ptr<ThemeSO>> Themes() override {
        std::vector<std::shared_ptr<ThemeSO>> themes;
        for (int i = 0; i < 9; ++i) themes.push_back(MakeTheme("tilvo.theme.t" + std::to_string(i), 48));
        return themes;
    }
    void TearDown() override {
        engine::Screen::Set(1280, 720, 96.0f);
        KeysFixture::TearDown();
    }
    // "Back", "Start", "board 2", "theme 5": where the focus is.
    std::string Where() {
        const engine::PointerTarget* focused = Navigator().Focused();
        if (!focused) return "nothing";
        const engine::GameObject& o = focused->GetGameObject();
        const std::string parent = o.Parent() ? o.Parent()->Name() : "";
        if (parent == "BoardsRoot") return "board " + o.Name();
        if (parent == "Content") return "theme " + o.Name();
        return o.Name();
    }
};

TEST_P(SelectionKeys, FocusStartsOnStartAndWalksBoardsThemesStartInReadingOrder) {
    engine::Screen::Set(static_cast<int>(GetParam().x), static_cast<int>(GetParam().y), 160.0f);
    Wait(0.1f);
    Do(Action::Press, false);  // Play, by keys: the ring is on from here on
    Wait(0.05f);
    EXPECT_EQ(Where(), "Start") << "while the screen slides in";
    Wait(0.7f);
    ASSERT_EQ(Top(), "SelectionScreen2");
    EXPECT_EQ(Where(), "Start");
    auto& selection = *game.selection;
    const int themes = static_cast<int>(selection.ActiveThemes.size());
    ASSERT_EQ(themes, 9);
    std::vector<std::string> order{"Back"};
    for (std::size_t b = 0; b < selection.Boards.size(); ++b) order.push_back("board " + std::to_string(b));
    for (int t = 0; t < themes; ++t) order.push_back("theme " + std::to_string(t));
    order.push_back("Start");
    std::vector<std::string> down, up;
    for (std::size_t i = 0; i < order.size(); ++i) {
        Do(Action::Down, false);
        down.push_back(Where());
    }
    EXPECT_EQ(down, order);
    std::vector<std::string> reversed(order.rbegin() + 1, order.rend());
    reversed.push_back("Start");
    for (std::size_t i = 0; i < order.size(); ++i) {
        Do(Action::Up, false);
        up.push_back(Where());
    }
    EXPECT_EQ(up, reversed);

    // Up from Start: the last theme, scrolled into view; Return picks it and the focus stays.
    for (int t = themes - 1; t >= themes - 3; --t) {
        Do(Action::Up, false);
        ASSERT_EQ(Where(), "theme " + std::to_string(t));
        Do(Action::Press, false);
        Wait(0.1f);
        EXPECT_EQ(selection.activeThemeIndex, t);
        EXPECT_EQ(selection.GetThemeId(), selection.ActiveThemes[static_cast<std::size_t>(t)]);
        EXPECT_EQ(Where(), "theme " + std::to_string(t));
    }
}

INSTANTIATE_TEST_SUITE_P(Phones, SelectionKeys, ::testing::Values(engine::Vector2(390, 844), engine::Vector2(1920, 1080)),
                         [](const auto& info) { return std::to_string(static_cast<int>(info.param.x)) + "x" + std::to_string(static_cast<int>(info.param.y)); });

}  // namespace
}  // namespace tilvo::testing
