// The main menu, the selection and the game over screen in the scene the game composes, pressed
// the way a player presses them.
#include "PlayFixture.h"

#include "../ui/UiFixture.h"
#include "app/ClickBinding.h"
#include "app/InterfaceStyle.h"
#include "backend/TilvoUtilities.h"
#include "assets/ThemeData.h"
#include "board/VFXManager.h"
#include "engine/core/Platform.h"
#include "engine/core/Screen.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/UiImage.h"
#include "identity/IdentityManager.h"
#include "identity/IdentitySettings.h"
#include "engine/core/Services.h"
#include "model/GameStats.h"
#include "persistence/UserData.h"
#include "rules/Boards.h"
#include "screens/GameOverScreen.h"
#include "screens/MainMenuScreen.h"
#include "screens/SelectionScreen2.h"
#include "stats/GameStatsManager.h"
#include "themes/ThemeManager.h"
#include "ui/ScreenManager.h"
#include "ui/UIPanel.h"

#include <algorithm>

using namespace tilvo;
using namespace tilvo::testing;
using engine::LogCapture;
using engine::Platform;
using GameStates = GameState::GameStates;

namespace {
// Board ids as the boards carry them. What matters about each below is its number of pairs, 12, 27
// and 48, because a theme is listed on a board when it has at least that many pictures.
const std::string Cube2x2 = "tilvo.board.cube2x2", Cube3x3 = "tilvo.board.cube3x3", Cube4x4 = "tilvo.board.cube4x4";

// Finds widgets by the handler they are wired to, or by their place in a list, and taps them with
// a finger. A test therefore goes through layout, pointer input and the screen stack as a player
// does. Where a test calls a manager handler directly, it does so because the button is hidden or
// because the waiting in Tap() would spoil the timing.
class Menus : public PlayFixture {
protected:
    // Food fits every board but 4x4's 48 pairs; animals only 2x2 (12 pairs); "tilvo.theme.aaa"
    // 2x2 and 3x3 (27 pairs). Their catalogue order is not their id order.
    std::vector<std::shared_ptr<ThemeSO>> Themes() override {
        auto food = MakeTheme("tilvo.theme.food", 40);
        // The first-run test compares the texture shown in food's entry with the thumbnail that
        // the theme manager gives for it.
        food->Thumbnail = engine::Texture::SolidColor("food-thumb", 200, 100, 50);
        return {food, MakeTheme("tilvo.theme.animals", 12), MakeTheme("tilvo.theme.aaa", 27)};
    }

    ScreenManager& Screens() { return *game.screenManager; }
    SelectionScreen2& Selection() { return *game.selection; }
    // Class names from the bottom of the stack to its top. An entry whose handle is null reads
    // "(gone)", so a failed comparison prints the whole list and nothing null is dereferenced.
    std::vector<std::string> Stack() {
        std::vector<std::string> names;
        for (const auto& screen : Screens().screenStack) names.push_back(screen ? screen.Get()->ClassName() : "(gone)");
        return names;
    }
    std::string TopName() { return Screens().Top() ? Screens().Top()->ClassName() : "(empty)"; }

    // The shown button wired to a game manager handler, as scripts find it.
    engine::Button& ButtonFor(const std::string& handler) {
        // Bindings on hidden screens are passed over, since a handler counts only while its object
        // is active in the hierarchy. The first shown match wins.
        for (ClickBinding* binding : player->GetScene().FindObjectsOfType<ClickBinding>())
            if (binding->handler == handler && binding->GetGameObject().ActiveInHierarchy())
                if (auto* button = binding->GetGameObject().GetComponent<engine::Button>()) return *button;
        // ADD_FAILURE and not ASSERT: a gtest ASSERT returns without a value, which a function
        // returning a reference cannot do.
        ADD_FAILURE() << "no shown button for " << handler;
        static engine::Button none;
        return none;
    }
    // Taps the centre of the widget where it lies now, then waits out the 0.5 s slide with 0.2 s
    // to spare, so that the next lookup meets screens at rest. A test that has to look during a
    // slide uses Finger directly.
    void Tap(const engine::GameObject& widget) {
        Finger{*player, *runtime}.Tap(CentreOf(widget));
        player->RunFor(0.7f);  // slides take 0.5 s
    }
    void Press(const std::string& handler) { Tap(ButtonFor(handler).GetGameObject()); }
    // Child i is the entry of Selection().Boards[i]; the tests depend on that when they pass a
    // BoardIndex() here.
    engine::GameObject& BoardEntry(int i) { return Selection().BoardsRoot->GetGameObject().Child(static_cast<std::size_t>(i)); }
    // The list can hold more entries than there are themes, the surplus being hidden. Entry i
    // stands for ActiveThemes[i], so it means a theme only while i is below the size of that list.
    engine::GameObject& ThemeEntry(int i) { return Selection().themesScrollableContent->GetGameObject().Child(static_cast<std::size_t>(i)); }
    // The colour of an entry's own image is its highlight: ActiveColor on the chosen one,
    // InactiveColor on the others. The entry must carry a UiImage.
    engine::Color ColourOf(engine::GameObject& entry) { return entry.GetComponent<engine::UiImage>()->color; }
    // The position of a board in the selection, or -1 when no board has the id. BoardEntry() casts
    // its index to size_t, so pass on only an index that was found.
    int BoardIndex(const std::string& id) {
        for (std::size_t i = 0; i < Selection().Boards.size(); ++i)
            if (Selection().Boards[i]->BoardId == id) return static_cast<int>(i);
        return -1;
    }
    // Makes one match a frame until the last pair ends the game. The loop stops at GameOver alone,
    // so a game must be running when this is called. It returns while the result labels are still
    // pulsing, and ClosingTheGameOverRestoresTheResultsLookForTheNextGame needs that: a longer
    // wait here would break its mid-pulse checks.
    void PlayToTheEnd() {
        while (State().State != GameStates::GameOver) {
            Manager().DoRandomMatch();
            player->Step();
        }
        player->RunFor(2.6f);  // the board's game-over shake (2 s), then the screen slides in
    }
    // The user record that the screens read and the selection writes its last choice to. A change
    // made here shows once a screen reads the record again.
    UserData& User() { return *SaveManager::Current().GetRemoteData().User; }
    // Puts the device in place before the scene is laid out. To test another device, change
    // `screenSize` and `insets`, then call Recompose(); changing the fields alone does nothing.
    void BeforeComposition() override {
        engine::Screen::Set(screenSize.x, screenSize.y, 96);
        engine::Screen::SetSafeAreaInsets(insets);
    }
    // The screen's size and insets are static and outlive the test, so they go back to the default
    // device. The scene is torn down first and does not see the change.
    void TearDown() override {
        PlayFixture::TearDown();
        engine::Screen::Set(1280, 720, 96);
        engine::Screen::SetSafeAreaInsets({});
    }
    glm::ivec2 screenSize{1280, 720};  // the device the scene is composed for
    engine::ScreenInsets insets;
    // A fresh scene (the saves stay), as at the next start of the app.
    void Recompose() {
        // The order matters: the old scene stops before the state it works on is replaced, and the
        // new one starts on a blank GameState. References into the old scene are dead afterwards,
        // so take them from `game` again after the call.
        StopScene();
        GameState::Current() = GameState();
        StartScene();
    }
};

// The sizes of the shipped themes: each fits every board, so every board lists all four, by id.
class ShippedThemeMenus : public Menus {
protected:
    // 48 pictures are exactly the 48 pairs of 4x4, so three of the themes test the fit at its edge
    // and faces, with 58, lies above it. The catalogue order again differs from the id order.
    std::vector<std::shared_ptr<ThemeSO>> Themes() override {
        return {MakeTheme("tilvo.theme.food", 48), MakeTheme("tilvo.theme.animals", 48), MakeTheme("tilvo.theme.faces", 58),
                MakeTheme("tilvo.theme.fruits", 48)};
    }
};

// The platform a scene is composed for; desktop again afterwards.
struct PlatformFor {
    explicit PlatformFor(Platform::Kind kind) { Platform::SetForTests(kind); }
    // Goes back to Desktop and not to the kind set before, so two of these must not be nested.
    ~PlatformFor() { Platform::SetForTests(Platform::Kind::Desktop); }
    // A copy would set the platform back to desktop when it went out of scope, while the first one
    // was still meant to hold.
    PlatformFor(const PlatformFor&) = delete;
    PlatformFor& operator=(const PlatformFor&) = delete;
};

// Compares exactly, with no tolerance. A colour still on its way between two others equals
// neither, so the checks on pulsing labels first wait until the colour step has ended.
bool SameColour(engine::Color a, engine::Color b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }
}  // namespace

// [SECTION] Main menu

// The buttons of the services the platform offers and the build is registered with; a build
// with no ids shows none (nor the hint above them), though the screen still listens.
TEST_F(Menus, SignInButtonsAreThoseOfThePlatformThatTheBuildCanReach) {
    struct Case {
        Platform::Kind platform;
        bool registered;  // the build has the services' ids
        bool facebook, apple, google;
    };
    // Both sets start from the build's settings and overwrite the same three ids, so the
    // expectations hold whatever ids this build was made with.
    IdentitySettings registered = IdentitySettings::Build();
    registered.FacebookAppId = "1234567890";
    registered.GoogleWebClientId = "web-client.apps.example";
    registered.AppleServiceId = "tilvo.example.signin";
    IdentitySettings none = IdentitySettings::Build();
    none.FacebookAppId = none.GoogleWebClientId = none.AppleServiceId = "";
    // With ids, Facebook is expected on each of the three platforms, Apple on iPhone alone and
    // Google on Android alone. Without ids, no button is expected on any of them.
    for (const Case c : {Case{Platform::Kind::Desktop, true, true, false, false}, Case{Platform::Kind::IPhonePlayer, true, true, true, false},
                         Case{Platform::Kind::Android, true, true, false, true}, Case{Platform::Kind::Desktop, false, false, false, false},
                         Case{Platform::Kind::IPhonePlayer, false, false, false, false}, Case{Platform::Kind::Android, false, false, false, false}}) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.platform)) + (c.registered ? " registered" : " without ids"));
        const PlatformFor platform(c.platform);  // read when the scene starts
        // The service is given a pointer to a local of this test, so it is set just before the
        // scene starts and withdrawn in the same round, long before the locals end.
        engine::Services::Set<IdentitySettings>(c.registered ? &registered : &none);
        Recompose();
        engine::Services::Clear<IdentitySettings>(c.registered ? &registered : &none);
        MainMenuScreen& menu = *game.mainMenu;
        const IdentityManager& identity = *menu.identityManager;
        EXPECT_EQ(menu.FBButton->GetGameObject().ActiveInHierarchy(), c.facebook);
        EXPECT_EQ(menu.AppleButton->GetGameObject().ActiveInHierarchy(), c.apple);
        EXPECT_EQ(menu.GoogleButton->GetGameObject().ActiveInHierarchy(), c.google);
        EXPECT_EQ(menu.SignInGroup->ActiveInHierarchy(), c.facebook || c.apple || c.google) << "the hint goes with its buttons";
        const bool iOS = c.platform == Platform::Kind::IPhonePlayer, android = c.platform == Platform::Kind::Android;
        // Listening depends on the platform and not on the ids: on iPhone without ids the Apple
        // button is hidden, yet the menu is still in the list. Counting, instead of searching,
        // also catches a menu that was added twice.
        EXPECT_EQ(std::count(identity.appleListeners.begin(), identity.appleListeners.end(), &menu), iOS ? 1 : 0);
        EXPECT_EQ(std::count(identity.googleListeners.begin(), identity.googleListeners.end(), &menu), android ? 1 : 0);
        // Shown buttons sit side by side, never on top of each other.
        if (c.facebook && (c.apple || c.google)) {
            // No case expects Apple and Google together, so there is one other button at most, and
            // Facebook must lie wholly to its left.
            const engine::Button& other = c.apple ? *menu.AppleButton : *menu.GoogleButton;
            EXPECT_LE(ScreenRectOf(menu.FBButton->GetGameObject()).Max().x, ScreenRectOf(other.GetGameObject()).Min.x);
        }
    }
}

TEST_F(Menus, ACaptionFollowsItsServiceFailedLoginBackToSignInFailedLinkError) {
    struct Case {
        Platform::Kind platform;
        // Names the case in a failure message. The click itself goes through the member pointer
        // below, as a hidden button cannot be tapped.
        const char* handler;
        void (GameManager::*click)();
        engine::TextLabel* MainMenuScreen::*caption;
        // The flag reports an error: true turns the caption to "Error", false to "Linked".
        void (IdentityManager::*linkDone)(bool);
    };
    const Case cases[] = {
        {Platform::Kind::Desktop, "OnClickFBLogin", &GameManager::OnClickFBLogin, &MainMenuScreen::FBButtonText, &IdentityManager::NotifyFBLinkDone},
        {Platform::Kind::IPhonePlayer, "OnClickAppleLogin", &GameManager::OnClickAppleLogin, &MainMenuScreen::AppleButtonText,
         &IdentityManager::NotifyAppleLinkDone},
        {Platform::Kind::Android, "OnClickGoogleLogin", &GameManager::OnClickGoogleLogin, &MainMenuScreen::GoogleButtonText,
         &IdentityManager::NotifyGoogleLinkDone}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.handler);
        const PlatformFor platform(c.platform);  // read when the scene starts
        Recompose();
        MainMenuScreen& menu = *game.mainMenu;
        engine::TextLabel& caption = *(menu.*c.caption);
        // A text that no state produces, so that finding "Sign In" later proves that the caption
        // was written and not just left alone.
        caption.SetText("(authored)");

        // Sign-in is refused on this build (its button is not even shown): signing in, then the
        // caption comes from the state.
        (Manager().*c.click)();
        player->RunFor(0.7f);
        EXPECT_EQ(caption.Text(), "Sign In");
        (menu.identityManager->*c.linkDone)(true);
        // No frame runs between the notification and this check, so the menu has to change its
        // caption within the call.
        EXPECT_EQ(caption.Text(), "Error");
        (menu.identityManager->*c.linkDone)(false);
        EXPECT_EQ(caption.Text(), "Linked");
    }
}

TEST_F(Menus, TheMainMenuShowsAndHidesInTheFrameOfThePushAndPop) {
    ASSERT_EQ(Stack(), std::vector<std::string>{"MainMenuScreen"});
    engine::GameObject& root = *game.mainMenu->UIScreen;
    EXPECT_TRUE(root.ActiveSelf());
    EXPECT_EQ(game.mainMenu->NameText->Text(), "guest");

    // No frame is stepped from here to the end of the test. Hiding, showing and the new name must
    // all happen inside Pop() and PushMainMenu().
    Screens().Pop();
    EXPECT_FALSE(root.ActiveSelf());  // no slide
    // Changed while the menu is hidden, so the new name can appear only if showing the menu reads
    // the user again.
    User().Name = "Ada Lovelace";
    Screens().PushMainMenu();
    EXPECT_TRUE(root.ActiveSelf());
    EXPECT_EQ(game.mainMenu->NameText->Text(), "Ada Lovelace");
    // A screen that slides in would still be away from its place in this frame; 0 is the resting
    // position.
    EXPECT_EQ(game.mainMenu->UIPanel->anchoredPosition.y, 0.0f);
}

// [SECTION] Selection

// A player who has never played finds the tutorial first and chosen, with the last theme.
TEST_F(Menus, FirstRunPlayOpensTheSelectionOnTheTutorialFirstWithThemesInIdOrder) {
    LogCapture log;
    Press("OnClickMainMenuPlay");
    EXPECT_EQ(Stack(), (std::vector<std::string>{"MainMenuScreen", "SelectionScreen2"}));
    EXPECT_EQ(State().State, GameStates::Selection);
    const std::string tutorial(rules::Boards::TUTORIAL.BoardId);
    EXPECT_TRUE(log.Contains("SELSCR2 SetCurrent " + tutorial + ", tilvo.theme.food"));
    EXPECT_EQ(BoardIndex(tutorial), 0) << "the board of six pieces leads";
    EXPECT_EQ(Selection().GetBoardName(), tutorial);
    EXPECT_EQ(Selection().GetThemeId(), "tilvo.theme.food");
    EXPECT_TRUE(SameColour(ColourOf(BoardEntry(0)), Selection().ActiveColor));
    // The player's choice is a single board, so 2x2 must not be lit beside the tutorial.
    EXPECT_TRUE(SameColour(ColourOf(BoardEntry(BoardIndex(Cube2x2))), Selection().InactiveColor));

    // Listed by id, not in catalogue order; each entry named and thumbnailed; the rest hidden.
    const std::vector<std::string> ids{"tilvo.theme.aaa", "tilvo.theme.animals", "tilvo.theme.food"};
    EXPECT_EQ(Selection().ActiveThemes, ids);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(ThemeEntry(i).ActiveSelf());
        EXPECT_EQ(ThemeEntry(i).FindChild("Name")->GetComponent<engine::TextLabel>()->Text(), ids[static_cast<std::size_t>(i)]);
    }
    // Three themes are listed, so entry 3 is the first of the surplus.
    EXPECT_FALSE(ThemeEntry(3).ActiveSelf());
    EXPECT_TRUE(SameColour(ColourOf(ThemeEntry(2)), Selection().ActiveColor));
    EXPECT_TRUE(SameColour(ColourOf(ThemeEntry(0)), Selection().InactiveColor));
    const engine::UiImage& thumbnail = *ThemeEntry(2).FindChild("Image")->GetComponent<engine::UiImage>();
    // The image has a texture of its own and a default one behind it. The comparison takes
    // whichever is in effect, so it holds for either way of setting the thumbnail.
    EXPECT_EQ(thumbnail.texture ? thumbnail.texture : thumbnail.defaultTexture,
              game.themeManager->GetThemeData("tilvo.theme.food")->GetThumbnailTexture());
    // Built while listing, then on the next two frames.
    EXPECT_EQ(log.Count("SELSCR2 Forcing a refresh due to enable/image bug"), 2);
    // The first listing and the two forced refreshes counted above go over three themes each,
    // which gives 3 * 3 = 9 lines.
    EXPECT_EQ(log.Count("SELSCR2 ThemeURL empty; using bundled thumbnail"), 3 * 3);
    EXPECT_TRUE(Selection().StartButton->IsInteractable());
    EXPECT_FALSE(Selection().NoThemeText->GetGameObject().ActiveSelf());
}

// Once a game has been started, the selection opens on the player's own last choice.
TEST_F(Menus, AfterTheFirstGameTheSelectionOpensOnTheLastChoice) {
    Press("OnClickMainMenuPlay");
    Tap(BoardEntry(BoardIndex(Cube3x3)));
    Press("OnClickSelectionUIStart");
    ASSERT_EQ(State().State, GameStates::Running);
    // Leaves the game unfinished on purpose: the choice is stored when a game starts, so it has to
    // survive without a result.
    Manager().AbandonGame();
    // AbandonGame() is called directly and so has none of the waiting that Tap() adds; the menu
    // needs this time to settle before the next press.
    player->RunFor(0.7f);
    Press("OnClickMainMenuPlay");
    EXPECT_EQ(Selection().GetBoardName(), Cube3x3);
    EXPECT_TRUE(SameColour(ColourOf(BoardEntry(BoardIndex(Cube3x3))), Selection().ActiveColor));
    EXPECT_TRUE(SameColour(ColourOf(BoardEntry(0)), Selection().InactiveColor)) << "the tutorial, still first";
}

TEST_F(Menus, SwitchingBoardsKeepsTheThemeWhereListedOtherwiseTakesTheFirst) {
    Press("OnClickMainMenuPlay");
    // Shown a second time: a tap is still handled once.
    Tap(*Screens().GetSelection2()->UIScreen->Find("Panel/Back"));
    ASSERT_EQ(Stack(), std::vector<std::string>{"MainMenuScreen"});
    Press("OnClickMainMenuPlay");

    // Opened after the second showing, so that the counts below cover the taps from here on and
    // not the listing before them.
    LogCapture log;
    Tap(ThemeEntry(0));  // aaa, listed on 3x3 too
    EXPECT_EQ(Selection().GetThemeId(), "tilvo.theme.aaa");
    EXPECT_TRUE(SameColour(ColourOf(ThemeEntry(0)), Selection().ActiveColor));
    EXPECT_TRUE(SameColour(ColourOf(ThemeEntry(2)), Selection().InactiveColor));
    Tap(BoardEntry(BoardIndex(Cube3x3)));
    // A count of 2 would mean that showing the selection again had wired the entries a second
    // time.
    EXPECT_EQ(log.Count("SELSCR2 Board Selected: " + std::to_string(BoardIndex(Cube3x3))), 1);
    EXPECT_EQ(Selection().GetBoardName(), Cube3x3);
    EXPECT_EQ(Selection().ActiveThemes, (std::vector<std::string>{"tilvo.theme.aaa", "tilvo.theme.food"}));  // animals: 12 < 27
    // The 27 pictures of aaa are just enough for the 27 pairs of 3x3, so the choice survives the
    // switch.
    EXPECT_EQ(Selection().GetThemeId(), "tilvo.theme.aaa");
    EXPECT_TRUE(SameColour(ColourOf(ThemeEntry(0)), Selection().ActiveColor));
    EXPECT_FALSE(ThemeEntry(2).ActiveSelf());

    // Back on 2x2 with animals, then to 3x3, which does not list animals: its first theme.
    Tap(BoardEntry(BoardIndex(Cube2x2)));
    // On 2x2 the list is aaa, animals, food, so entry 1 is animals.
    Tap(ThemeEntry(1));
    ASSERT_EQ(Selection().GetThemeId(), "tilvo.theme.animals");
    Tap(BoardEntry(BoardIndex(Cube3x3)));
    EXPECT_EQ(Selection().GetThemeId(), "tilvo.theme.aaa");
    EXPECT_TRUE(SameColour(ColourOf(ThemeEntry(0)), Selection().ActiveColor));
    // Entry 1 was animals on 2x2 and is food here. The highlight has to follow the chosen theme
    // and not stay at its old position.
    EXPECT_TRUE(SameColour(ColourOf(ThemeEntry(1)), Selection().InactiveColor));

    // The active board again: the tap line and nothing more.
    log.Clear();
    // Two earlier taps logged the same line for this board; without the Clear above the count
    // would be 3.
    Tap(BoardEntry(BoardIndex(Cube3x3)));
    EXPECT_EQ(log.Count("SELSCR2 Board Selected: " + std::to_string(BoardIndex(Cube3x3))), 1);
    EXPECT_FALSE(log.Contains("SELSCR2 SetCurrent " + Cube3x3 + ", tilvo.theme.aaa"));
    EXPECT_EQ(log.Count("SELSCR2 Forcing a refresh due to enable/image bug"), 0);

    // Start stores the choice and deals it.
    Press("OnClickSelectionUIStart");
    // Starting takes the main menu off the stack along with the selection: a running game has no
    // screen on it.
    EXPECT_TRUE(Stack().empty());
    EXPECT_EQ(User().lastBoard, Cube3x3);
    EXPECT_EQ(User().lastThemeId, "tilvo.theme.aaa");
    EXPECT_EQ(Game().boardId, Cube3x3);
    EXPECT_EQ(Game().themeId, "tilvo.theme.aaa");
    EXPECT_EQ(Game().totalMatches, 27);
}

TEST_F(ShippedThemeMenus, ThePickedThemeStaysThroughBoardChangesAndIsTheOnePlayed) {
    Press("OnClickMainMenuPlay");
    const std::vector<std::string> ids{"tilvo.theme.animals", "tilvo.theme.faces", "tilvo.theme.food", "tilvo.theme.fruits"};
    // ASSERT, because the index 3 used below means fruits only if the list is exactly this one.
    ASSERT_EQ(Selection().ActiveThemes, ids);
    Tap(ThemeEntry(3));  // neither the first listed nor the default
    // 3x3 comes last because the game started after the loop is expected on it. The literal is
    // wrapped in std::string since the elements of a braced list in a range-for must share one
    // type.
    for (const std::string& board : {Cube4x4, std::string("tilvo.board.tutorial"), Cube3x3}) {
        SCOPED_TRACE(board);
        Tap(BoardEntry(BoardIndex(board)));
        ASSERT_EQ(Selection().GetBoardName(), board);
        EXPECT_EQ(Selection().ActiveThemes, ids);
        EXPECT_EQ(Selection().GetThemeId(), "tilvo.theme.fruits");
        for (int i = 0; i < 4; ++i)
            EXPECT_TRUE(SameColour(ColourOf(ThemeEntry(i)), i == 3 ? Selection().ActiveColor : Selection().InactiveColor)) << i;
    }
    Press("OnClickSelectionUIStart");
    ASSERT_EQ(State().State, GameStates::Running);
    EXPECT_EQ(Game().boardId, Cube3x3);
    EXPECT_EQ(Game().themeId, "tilvo.theme.fruits");
    EXPECT_EQ(User().lastThemeId, "tilvo.theme.fruits");
    // Statistics are kept per board, mode and theme. Animals, the first theme listed, must stay at
    // 0, which shows that the start was not booked on a fallback choice.
    EXPECT_EQ(GameStatsManager::Current().GetGameStats(Cube3x3, "Unlimited", "tilvo.theme.fruits").GamesStarted, 1);
    EXPECT_EQ(GameStatsManager::Current().GetGameStats(Cube3x3, "Unlimited", "tilvo.theme.animals").GamesStarted, 0);
    const auto played = game.themeManager->GetThemeSO("tilvo.theme.fruits");
    // Checks what the pieces really show: each texture must be the picture that the chosen theme
    // holds at the piece's index. A board dealt with another theme's pictures would fail here even
    // if the game record named the right theme.
    for (const auto& [name, piece] : Manager().GetBoardHelper()->Pieces())
        EXPECT_EQ(piece->GetPictureTexture(), played->Pictures[static_cast<std::size_t>(piece->GetPictureIndex())]) << name;
}

TEST_F(Menus, AnUnknownSavedBoardOpensOnTheFirstBoardAndABoardWithoutThemesCannotStart) {
    // An id that no board has, as a save could still hold for a board that is no longer offered.
    // The selection must then fall back to entry 0.
    User().lastBoard = "tilvo.board.gone";
    Press("OnClickMainMenuPlay");
    EXPECT_EQ(Selection().GetBoardName(), Selection().Boards[0]->BoardId);
    EXPECT_TRUE(SameColour(ColourOf(BoardEntry(0)), Selection().ActiveColor));
    EXPECT_EQ(Selection().GetThemeId(), "tilvo.theme.food");

    Tap(BoardEntry(BoardIndex(Cube4x4)));  // 48 pairs: no theme has the pictures
    EXPECT_TRUE(Selection().ActiveThemes.empty());
    // With nothing to choose, the theme id is empty; the choice made on the last board must not
    // linger.
    EXPECT_EQ(Selection().GetThemeId(), "");
    EXPECT_FALSE(ThemeEntry(0).ActiveSelf());
    EXPECT_TRUE(Selection().NoThemeText->GetGameObject().ActiveInHierarchy());
    EXPECT_FALSE(Selection().StartButton->IsInteractable());
    // The button is shown but not interactable, so ButtonFor() still finds it and the finger does
    // land on it; nothing may come of the tap.
    Press("OnClickSelectionUIStart");
    EXPECT_EQ(Stack(), (std::vector<std::string>{"MainMenuScreen", "SelectionScreen2"}));
    EXPECT_EQ(State().State, GameStates::Selection);

    Tap(BoardEntry(BoardIndex(Cube2x2)));
    // The lock must not outlast its cause: a board with themes makes the button usable again.
    EXPECT_TRUE(Selection().StartButton->IsInteractable());
    EXPECT_FALSE(Selection().NoThemeText->GetGameObject().ActiveSelf());
}

TEST_F(Menus, BackReturnsToTheMainMenuWhateverLiesUnderTheSelection) {
    Press("OnClickMainMenuPlay");
    Tap(*Selection().UIScreen->Find("Panel/Back"));
    EXPECT_EQ(Stack(), std::vector<std::string>{"MainMenuScreen"});
    EXPECT_EQ(State().State, GameStates::MainMenu);

    // After play again the selection is alone on the stack.
    Press("OnClickMainMenuPlay");
    Press("OnClickSelectionUIStart");
    PlayToTheEnd();
    Press("PlayAgain");
    ASSERT_EQ(Stack(), std::vector<std::string>{"SelectionScreen2"});
    // Nothing lies under the selection now, so a plain pop would leave the stack empty. Back must
    // still end on the main menu.
    Tap(*Selection().UIScreen->Find("Panel/Back"));
    EXPECT_EQ(Stack(), std::vector<std::string>{"MainMenuScreen"});
    EXPECT_EQ(State().State, GameStates::MainMenu);
    EXPECT_TRUE(game.mainMenu->UIScreen->ActiveSelf());
}

// [SECTION] Game over

TEST_F(Menus, AFirstGameSetsEveryBestAllGreenWithoutBestRowsAndIsRecordedOnce) {
    Press("OnClickMainMenuPlay");
    Tap(BoardEntry(BoardIndex(Cube2x2)));  // not the tutorial a first selection offers
    Press("OnClickSelectionUIStart");
    // Copied by value before the game ends, because the game over screen empties the game's record
    // and these three are needed to look up its statistics.
    const std::string board = Game().boardId, mode = Game().mode, theme = Game().themeId;
    PlayToTheEnd();
    ASSERT_EQ(Stack(), std::vector<std::string>{"GameOverScreen"});
    GameOverScreen& over = *game.gameOver;
    const GameStats& stats = GameStatsManager::Current().GetGameStats(board, mode, theme);
    EXPECT_EQ(stats.GamesCompleted, 1);
    // Twelve matches without a miss: 12 * 10 = 120, then 60, 55 and so on down to 5, which is 390,
    // then streak bonuses of 0, 20 and so on up to 220, which is 1320. Together they make 1830.
    EXPECT_EQ(stats.BestScore, 1830);
    EXPECT_EQ(over.ScoreText->Text(), "1,830");
    EXPECT_EQ(over.ThemeText->Text(), "tilvo.theme.food");
    EXPECT_EQ(over.MovesText->Text(), "12");
    EXPECT_EQ(over.StreakText->Text(), "12");
    // The length of the game depends on the frames played, so the expected text comes from the
    // statistics. After a first game the best time is this game's time.
    EXPECT_EQ(over.TimeText->Text(), TilvoUtilities::FormatElapsedTime(stats.BestTime));
    // One entry for each result that pulses: score, time, moves and streak.
    ASSERT_EQ(over.FxTexts.size(), 4u);
    for (const TextState& s : over.FxTexts) EXPECT_TRUE(s.good) << s.text->Text();
    // The results are themselves the bests, so there is no older value to show beside them.
    for (engine::TextLabel* label : {over.BestScoreLabel, over.BestScoreText, over.BestTimeLabel, over.BestTimeText, over.BestMovesLabel,
                                     over.BestMovesText, over.BestStreakLabel, over.BestStreakText})
        EXPECT_FALSE(label->GetGameObject().ActiveSelf());
    player->RunFor(0.5f);  // the colour step of the pulse
    for (const TextState& s : over.FxTexts) EXPECT_TRUE(SameColour(s.text->color, over.GoodColor));
    EXPECT_TRUE(game.vfxManager->GameOverFx->GetGameObject().ActiveSelf());
    EXPECT_TRUE(game.vfxManager->GameOverFx->IsPlaying());
    // The finished game is no longer in progress, on disk as well.
    EXPECT_TRUE(Game().pieces->Empty());
    EXPECT_TRUE(std::filesystem::exists(dataFolder / "saves" / "tilvo.local.save"));
    player->RunFor(1.0f);
    // `stats` refers to the live record, so this reads it again after another second: later frames
    // on the screen must not record the game a second time.
    EXPECT_EQ(stats.GamesCompleted, 1);
}

TEST_F(Menus, PauseDuringTheGameOverEffectOpensNothingAndTheNextGameTakesTaps) {
    Press("OnClickMainMenuPlay");
    Press("OnClickSelectionUIStart");
    // Written out because PlayToTheEnd() would also run through the effect that this test has to
    // interrupt.
    while (State().State != GameStates::GameOver) {
        Manager().DoRandomMatch();
        player->Step();
    }
    // At the start, the middle and the end of the 2 s shake.
    for (const float wait : {0.0f, 1.0f, 0.9f}) {
        // The waits add up to 0, 1 and 1.9 s, plus the single steps of the rounds before, so the
        // last call comes shortly before the shake ends.
        player->RunFor(wait);
        // A new capture for each round, so that the refusal has to be logged again every time.
        LogCapture log;
        // Called directly: a Tap() would run on for 0.7 s and miss the chosen moment.
        Manager().OnClickOptions();
        player->Step();
        EXPECT_TRUE(log.Contains("GAMEMGR The game is over; options stay closed")) << wait;
        EXPECT_EQ(State().State, GameStates::GameOver);
    }
    // Carries the clock past the 2 s of the shake and the 0.5 s slide, so the refused calls must
    // not have held the game over screen back.
    player->RunFor(1.0f);
    ASSERT_EQ(Stack(), std::vector<std::string>{"GameOverScreen"});
    Press("PlayAgain");
    Press("OnClickSelectionUIStart");
    ASSERT_EQ(Stack(), std::vector<std::string>{});
    ASSERT_EQ(State().State, GameStates::Running);
    // The pause button works again in the next game.
    Press("OnClickOptions");
    EXPECT_EQ(Stack(), std::vector<std::string>{"OptionsScreen"});
    EXPECT_EQ(State().State, GameStates::Paused);
}

TEST_F(Menus, ResultsShortOfTheBestShowTheBestAndPulseRedEqualsAreGreen) {
    // An earlier game on this board and theme: a higher score, a slower time, fewer moves, the same streak.
    GameStats& best = GameStatsManager::Current().GetGameStats(Cube2x2, "Unlimited", "tilvo.theme.food");
    // The game below is faultless, with 1830 points, 12 moves and a streak of 12. Against this
    // record the score and the moves fall short, the time beats 3600 s and the streak ties.
    best.BestScore = 5000;
    best.BestTime = 3600.0f;
    best.BestMoves = 7;
    best.BestStreak = 12;
    Press("OnClickMainMenuPlay");
    // No board is tapped first. The record above applies only because the selection opens on the
    // same board and theme, 2x2 with food.
    Press("OnClickSelectionUIStart");
    PlayToTheEnd();
    GameOverScreen& over = *game.gameOver;
    player->RunFor(0.5f);  // the colour step of the pulse
    struct Row {
        engine::TextLabel* value;
        engine::TextLabel* bestLabel;
        engine::TextLabel* bestValue;
        bool good;
        // The best value expected beside the result, or null where the result is as good or
        // better, in which case the best's label and value both stay hidden.
        const char* shownBest;
    };
    const Row rows[] = {{over.ScoreText, over.BestScoreLabel, over.BestScoreText, false, "5,000"},
                        {over.TimeText, over.BestTimeLabel, over.BestTimeText, true, nullptr},
                        {over.MovesText, over.BestMovesLabel, over.BestMovesText, false, "7"},
                        {over.StreakText, over.BestStreakLabel, over.BestStreakText, true, nullptr}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.value->GetGameObject().Parent()->Name());
        EXPECT_TRUE(SameColour(row.value->color, row.good ? over.GoodColor : over.BadColor));
        EXPECT_EQ(row.bestLabel->GetGameObject().ActiveSelf(), row.shownBest != nullptr);
        EXPECT_EQ(row.bestValue->GetGameObject().ActiveSelf(), row.shownBest != nullptr);
        if (row.shownBest) {
            EXPECT_EQ(row.bestValue->Text(), row.shownBest);
        }
    }
}

TEST_F(Menus, ClosingTheGameOverRestoresTheResultsLookForTheNextGame) {
    Press("OnClickMainMenuPlay");
    Tap(BoardEntry(BoardIndex(Cube2x2)));  // not the tutorial a first selection offers
    Press("OnClickSelectionUIStart");
    PlayToTheEnd();
    GameOverScreen& over = *game.gameOver;
    engine::TextLabel& score = *over.ScoreText;
    // The colour that the screen noted before pulsing, copied here because the second game is
    // compared with it too. Entry 0 belongs to the score.
    const engine::Color authored = over.FxTexts[0].textColor;
    // Mid-pulse: still grown, already coloured.
    EXPECT_GT(score.GetTransform().localScale.x, 1.1f);
    EXPECT_FALSE(SameColour(score.color, authored));

    Press("CloseGameOver");
    EXPECT_EQ(Stack(), std::vector<std::string>{"MainMenuScreen"});
    EXPECT_FALSE(over.UIScreen->ActiveSelf());
    EXPECT_FALSE(game.vfxManager->GameOverFx->GetGameObject().ActiveSelf());
    // All four labels are held to the one colour taken from the score, so they must share their
    // authored colour.
    for (const TextState& s : over.FxTexts) {
        EXPECT_TRUE(SameColour(s.text->color, authored));
        EXPECT_EQ(s.text->GetTransform().localScale.x, 1.0f);
    }

    // A worse game: the labels start from their authored look and turn red.
    Press("OnClickMainMenuPlay");
    Press("OnClickSelectionUIStart");
    // One match first, so that the miss that follows also breaks a running streak and lowers the
    // score further.
    Manager().DoRandomMatch();
    const auto [a, b] = ClosedPair();
    TapPiece(a);
    TapPiece(ClosedOtherThan(a));  // one mismatch: a lower score than the first game
    // Mismatched pieces stay open for about 0.7 s; the second lets them close before the remaining
    // pairs are matched.
    player->RunFor(1.0f);
    PlayToTheEnd();
    ASSERT_EQ(TopName(), "GameOverScreen");
    player->RunFor(0.5f);
    // Had the screen noted its colours from labels still tinted by the first game, this would be
    // that game's green.
    EXPECT_TRUE(SameColour(over.FxTexts[0].textColor, authored));
    EXPECT_FALSE(over.FxTexts[0].good);
    EXPECT_TRUE(SameColour(score.color, over.BadColor));
    EXPECT_TRUE(over.BestScoreText->GetGameObject().ActiveSelf());
    EXPECT_EQ(over.BestScoreText->Text(), "1,830");
}

// [SECTION] The whole flow

TEST_F(Menus, StartUpPlayStartGameOverPlayAgainStartGameOverMainMenu) {
    ASSERT_EQ(Stack(), std::vector<std::string>{"MainMenuScreen"});
    Press("OnClickMainMenuPlay");
    EXPECT_EQ(Stack(), (std::vector<std::string>{"MainMenuScreen", "SelectionScreen2"}));
    Tap(BoardEntry(BoardIndex(Cube2x2)));  // not the tutorial a first selection offers
    Press("OnClickSelectionUIStart");
    EXPECT_TRUE(Stack().empty());
    EXPECT_EQ(State().State, GameStates::Running);
    EXPECT_FALSE(game.mainMenu->UIScreen->ActiveSelf());
    EXPECT_FALSE(game.selection->UIScreen->ActiveSelf());
    PlayToTheEnd();
    EXPECT_EQ(Stack(), std::vector<std::string>{"GameOverScreen"});

    Press("PlayAgain");
    EXPECT_EQ(Stack(), std::vector<std::string>{"SelectionScreen2"});
    EXPECT_FALSE(game.gameOver->UIScreen->ActiveSelf());
    LogCapture log;
    Press("OnClickSelectionUIStart");
    // A start clears the selection and the menu under it. After PlayAgain the selection stands
    // alone, so a pop meets an empty stack. The test pins down that this is logged as an error and
    // that the game starts all the same.
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "SCRMGR Attempting to pop stack when empty"));
    EXPECT_TRUE(Stack().empty());
    EXPECT_EQ(State().State, GameStates::Running);
    PlayToTheEnd();
    EXPECT_EQ(Stack(), std::vector<std::string>{"GameOverScreen"});
    // Both games count for the same record, since the selection opened by PlayAgain still has 2x2
    // and food chosen.
    EXPECT_EQ(GameStatsManager::Current().GetGameStats(Cube2x2, "Unlimited", "tilvo.theme.food").GamesCompleted, 2);

    Press("CloseGameOver");
    EXPECT_EQ(Stack(), std::vector<std::string>{"MainMenuScreen"});
    EXPECT_EQ(State().State, GameStates::MainMenu);
    EXPECT_TRUE(game.mainMenu->UIScreen->ActiveSelf());
}

TEST_F(Menus, AButtonOfAScreenSlidingOutDoesNothing) {
    Press("OnClickMainMenuPlay");
    engine::Button& start = ButtonFor("OnClickSelectionUIStart");
    // Taken before the first tap: the button moves with its panel as soon as the screen starts to
    // slide out.
    const engine::Vector2 at = CentreOf(start);
    // Finger is used directly because the fixture's Tap() would wait until the slide is over, and
    // the second tap has to come during it.
    Finger{*player, *runtime}.Tap(at);
    ASSERT_EQ(State().State, GameStates::Running);
    Finger{*player, *runtime}.Tap(at);  // the selection is still sliding away
    player->RunFor(1.0f);
    EXPECT_TRUE(Stack().empty());
    // A second start would deal another board under the same parent, so the number of children
    // gives it away.
    EXPECT_EQ(game.boardParent->GetGameObject().ChildCount(), 1u);  // one board, not two
}

// [SECTION] Layout

TEST_F(Menus, EveryScreenFitsPhonesAndDesktopWithTouchSizedTargetsThatDoNotOverlap) {
    struct Device {
        glm::ivec2 size;
        engine::ScreenInsets insets;
        Platform::Kind platform;  // iOS: two sign-in buttons
    };
    const Device devices[] = {{{540, 960}, {0, 20, 0, 40}, Platform::Kind::Desktop},
                              {{540, 1170}, {0, 34, 0, 88}, Platform::Kind::IPhonePlayer},
                              {{1280, 720}, {}, Platform::Kind::Desktop},
                              {{1280, 720}, {60, 0, 60, 0}, Platform::Kind::IPhonePlayer}};
    for (const Device& device : devices) {
        SCOPED_TRACE(std::to_string(device.size.x) + "x" + std::to_string(device.size.y) + " platform " +
                     std::to_string(static_cast<int>(device.platform)));
        // Both fields must be set before Recompose(), which lays the scene out for them.
        screenSize = device.size;
        insets = device.insets;
        {
            // The platform is needed only while the scene starts; closing the block puts it back
            // to desktop before anything is pressed.
            const PlatformFor platform(device.platform);
            Recompose();
        }
        Press("OnClickMainMenuPlay");  // the theme entries are listed
        const engine::ScreenArea safe = engine::Screen::SafeArea();
        const engine::Rect area{{static_cast<float>(safe.x), static_cast<float>(safe.y)},
                                {static_cast<float>(safe.width), static_cast<float>(safe.height)}};
        // Converts pixels to the units of style::MinTouch, taking the shorter side of the screen
        // as 1080 units. A side of 540 px gives 2 units a pixel, so a button 50 px high counts as
        // 100; a side of 720 px gives 1.5.
        const float unitsPerPixel = 1080.0f / static_cast<float>(std::min(device.size.x, device.size.y));
        for (BaseScreen* screen : std::initializer_list<BaseScreen*>{game.mainMenu, game.selection, game.gameOver}) {
            SCOPED_TRACE(screen->ClassName());
            // What the player can press on the screen, as laid out once it has slid in.
            auto shown = [screen](const engine::GameObject& o) {
                // Climbs from the widget and stops short of the screen's root, so the state of the
                // root itself is left out. The game over screen, which is not open here, can thus
                // be checked like the others, while widgets hidden inside a screen are skipped.
                for (const engine::GameObject* p = &o; p && p != screen->UIScreen; p = p->Parent())
                    if (!p->ActiveSelf()) return false;
                return true;
            };
            std::vector<engine::PointerTarget*> pressable;
            screen->UIScreen->GetComponentsInChildren(pressable, true);
            std::vector<const engine::GameObject*> targets;
            for (engine::PointerTarget* t : pressable)
                if (t->HandlesPress() && shown(t->GetGameObject())) targets.push_back(&t->GetGameObject());
            // Without this a screen with no targets found would pass, as the loops below would
            // have nothing to check.
            ASSERT_GE(targets.size(), 2u);
            const float slide = screen->UIPanel->anchoredPosition.y;
            // A screen that is not open may have its panel parked away from its place. It is moved
            // to its resting position before any rectangle is measured, and put back after the
            // checks.
            screen->UIPanel->anchoredPosition.y = 0;
            for (std::size_t i = 0; i < targets.size(); ++i) {
                const engine::Rect r = ScreenRectOf(*targets[i]);
                SCOPED_TRACE(targets[i]->Name());
                // Half a pixel of slack on each edge allows for rounding in the layout.
                EXPECT_GE(r.Min.x, area.Min.x - 0.5f);
                EXPECT_GE(r.Min.y, area.Min.y - 0.5f);
                EXPECT_LE(r.Max().x, area.Max().x + 0.5f);
                EXPECT_LE(r.Max().y, area.Max().y + 0.5f);
                EXPECT_GE(r.Size.y * unitsPerPixel, style::MinTouch - 0.5f);
                // Starting at i + 1 compares each pair once and no target with itself.
                for (std::size_t j = i + 1; j < targets.size(); ++j) {
                    const engine::Rect o = ScreenRectOf(*targets[j]);
                    // Two rectangles are apart as soon as one lies wholly beside, above or below
                    // the other. Half a pixel of overlap still counts as touching: a right edge at
                    // 100 and a left edge at 99.6 pass, because 100 <= 100.1.
                    const bool apart = r.Max().x <= o.Min.x + 0.5f || o.Max().x <= r.Min.x + 0.5f || r.Max().y <= o.Min.y + 0.5f ||
                                       o.Max().y <= r.Min.y + 0.5f;
                    EXPECT_TRUE(apart) << targets[i]->Name() << " overlaps " << targets[j]->Name();
                }
            }
            screen->UIPanel->anchoredPosition.y = slide;
        }
    }
}
