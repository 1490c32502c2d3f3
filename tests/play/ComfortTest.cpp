// The comfort options: reduced motion shortens the slides, zooms and shakes and nothing else,
// larger text and high-contrast backs, all kept in their own file across a restart.
#include "KeysFixture.h"

#include "board/PieceHelper.h"
#include "camera/GesturePanOrbit.h"
#include "engine/render/MeshRenderer.h"
#include "engine/tween/Motion.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/Toggle.h"
#include "persistence/ComfortSettings.h"
#include "screens/OptionsScreen.h"

#include <cmath>
#include <fstream>
#include <functional>

namespace tilvo::testing {
namespace {

using engine::Tweens::Scale;

class Comfort : public KeysFixture {
protected:
    // The comfort options reach state that no scene owns, such as Motion's reduced flag and the
    // label size factor, so ending the scene does not clear them. Default settings are applied
    // after the base teardown, to an empty scene that lives just for this statement.
    void TearDown() override {
        KeysFixture::TearDown();
        OptionsScreen::ApplyComfort({}, *std::make_unique<engine::Scene>(), nullptr);  // the next test starts with all off
    }
    // Looked up at each call, because a reference kept across StopScene and StartScene would point
    // into the old scene. The cast throws if the screen is of another type.
    OptionsScreen& Options() { return dynamic_cast<OptionsScreen&>(*game.screenManager->optionsScreen); }
    // Goes through the toggles rather than the settings, so a change takes the same path as a
    // player's and ends up in the file.
    void SetAll(bool on) {
        for (engine::Toggle* t : {Options().ReducedMotionToggle, Options().LargerTextToggle, Options().HighContrastToggle}) t->SetIsOn(on);
    }
};

// Every kind of tween, each made with 0.5 s; reduced motion cuts the moves, zooms and shakes to
// 0.1 s and leaves the rest.
struct TweenCase {
    const char* name;
    // Receives all three possible targets, so one signature fits every kind of tween; a case
    // ignores those it does not need.
    std::function<engine::TweenPtr(engine::Transform&, engine::RectTransform&, engine::UiImage&)> make;
    bool shortened;
    // GoogleTest finds this by name and prints the case's name instead of the raw bytes of the
    // struct.
    friend void PrintTo(const TweenCase& c, std::ostream* out) { *out << c.name; }
};

// Comfort is already a test fixture, so the parameter comes from WithParamInterface; TestWithParam
// would bring in a second Test base.
class ReducedMotion : public Comfort, public ::testing::WithParamInterface<TweenCase> {};

TEST_P(ReducedMotion, ShortensTheMovesAndShakesAndNothingElse) {
    engine::GameObject& object = player->GetScene().CreateObject("Tweened");
    auto& rect = object.AddComponent<engine::RectTransform>();
    auto& image = object.AddComponent<engine::UiImage>();
    for (const bool reduced : {false, true}) {
        // Set before the tween is made, since its length is read right after. Scale gives 0.5 s
        // and then ReducedLongest, Rotate 0.5 s both times. The flag is still on when the loop
        // ends; TearDown clears it.
        engine::Motion::SetReduced(reduced);
        const engine::TweenPtr tween = GetParam().make(object.GetTransform(), rect, image);
        const float expected = reduced && GetParam().shortened ? engine::Motion::ReducedLongest : 0.5f;
        EXPECT_FLOAT_EQ(tween->Duration(), expected) << (reduced ? "reduced" : "normal");
        // Ends the first round's tween, so it does not run on beside the second on the same
        // target.
        tween->Kill();
    }
}

// The shakes take their duration before the strength, the others take it after the target value,
// so the 0.5f stands in different places.
const TweenCase TweenCases[] = {
    {"Scale", [](engine::Transform& t, auto&, auto&) { return engine::Tweens::Scale(t, 2.0f, 0.5f); }, true},
    {"LocalMove", [](engine::Transform& t, auto&, auto&) { return engine::Tweens::LocalMove(t, {1, 0, 0}, 0.5f); }, true},
    {"AnchorPos", [](auto&, engine::RectTransform& r, auto&) { return engine::Tweens::AnchorPos(r, {0, 100}, 0.5f); }, true},
    {"Slide", [](auto&, engine::RectTransform& r, auto&) { return engine::Tweens::AnchorPosY(r, 100, 0.5f); }, true},
    {"ShakeRotation", [](engine::Transform& t, auto&, auto&) { return engine::Tweens::ShakeRotation(t, 0.5f, 90.0f); }, true},
    {"ShakeScale", [](engine::Transform& t, auto&, auto&) { return engine::Tweens::ShakeScale(t, 0.5f, 0.2f); }, true},
    {"ShakeAnchorPos", [](auto&, engine::RectTransform& r, auto&) { return engine::Tweens::ShakeAnchorPos(r, 0.5f, {20, 20}); }, true},
    {"Rotate", [](engine::Transform& t, auto&, auto&) { return engine::Tweens::Rotate(t, {0, 90, 0}, 0.5f); }, false},
    {"ColorTo", [](auto&, auto&, engine::UiImage& i) { return engine::Tweens::ColorTo(i, {1, 0, 0, 1}, 0.5f); }, false},
    {"Fade", [](auto&, auto&, engine::UiImage& i) { return engine::Tweens::Fade(i, 0.0f, 0.5f); }, false},
    {"Value", [](auto&, auto&, auto&) { return engine::Tweens::Value(0, 1, 0.5f, [](float) {}); }, false},
    {"Counter", [](auto&, auto&, auto&) { return engine::Tweens::Counter(0, 10, 0.5f, [](int) {}); }, false},
};
// The case names become part of the test names, so they must be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Tweens, ReducedMotion, ::testing::ValuesIn(TweenCases), [](const auto& info) { return std::string(info.param.name); });

TEST_F(Comfort, ReducedMotionKeepsShakesStillAndTheGameTimingsWhole) {
    Options().ReducedMotionToggle->SetIsOn(true);
    engine::GameObject& object = player->GetScene().CreateObject("Shaken");
    const engine::Quaternion before = object.GetTransform().localRotation;
    // One step into a shake of 1.5 s would normally have turned the object, so the exact
    // comparison below shows that nothing moved.
    engine::Tweens::ShakeRotation(object.GetTransform(), 1.5f, 90.0f);
    player->Step();
    EXPECT_EQ(object.GetTransform().localRotation, before) << "a shake keeps still";

    // A screen slides in within 0.1 s.
    Manager().OnClickOptions();
    player->Step(3);
    EXPECT_FLOAT_EQ(Options().UIPanel->anchoredPosition.y, 0.0f);
    Manager().OnClickOptionsClose();
    player->Step(3);

    // The mismatch still waits 0.75 s.
    StartFromMenus();
    Wait(0.3f);
    const auto [first, unused] = ClosedPair();
    // Has to come from another pair: the test expects both pieces to close again.
    const std::string other = ClosedOtherThan(first);
    TapPiece(first);
    TapPiece(other);
    // The two checks bracket the wait: still open after 0.6 s, closed after 0.6 + 0.2 = 0.8 s. A
    // wait shortened like the slides would fail the first one.
    player->RunFor(0.6f);
    EXPECT_TRUE(Piece(first).IsOpen() && Piece(other).IsOpen());
    player->RunFor(0.2f);
    EXPECT_TRUE(Piece(first).IsClosed() && Piece(other).IsClosed());

    // The camera stops the moment its key is let go.
    Script("key D\n");
    EXPECT_EQ(game.orbit->PanVelocity(), engine::Vector2(0, 0));
    // The same key with the option off must leave some speed; otherwise the zero above could just
    // mean that the key did nothing.
    Options().ReducedMotionToggle->SetIsOn(false);
    Script("key D\n");
    EXPECT_NE(game.orbit->PanVelocity(), engine::Vector2(0, 0)) << "normally it coasts after release";
}

// The WCAG contrast ratio of two colours.
double Luminance(engine::Color c) {
    // Undoes the sRGB curve for a channel from 0 to 1: 0.5 becomes about 0.21, while 0 and 1 stay
    // as they are. Alpha plays no part.
    auto channel = [](float v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b);
}
// The order of the arguments does not matter, as the lighter colour goes on top. Equal colours
// give 1, white on black 1.05 / 0.05 = 21; the 0.05 also keeps black from dividing by zero.
double Contrast(engine::Color a, engine::Color b) {
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TEST_F(Comfort, HighContrastBacksStandOutFromTheBoardAndTheBackground) {
    StartFromMenus();
    Wait(1.2f);
    engine::GameObject* board = Manager().GetBoardInteraction().Board();
    ASSERT_NE(board, nullptr);
    engine::GameObject* core = board->FindChild("Core");
    ASSERT_NE(core, nullptr);
    const engine::Color boardColour = core->GetComponent<engine::MeshRenderer>()->GetMaterial().GetColor("Color");
    const engine::Color background = game.camera->backgroundColor;
    // Fetches the material afresh for each check, so the values are those after the latest toggle.
    auto material = [this](const std::string& name) -> engine::Material& {
        return Piece(name).GetGameObject().GetComponent<engine::MeshRenderer>()->GetMaterial();
    };
    const std::string name = ClosedPair().first;
    // A copy taken before the option goes on; the last checks need it to prove that the old colour
    // comes back.
    const engine::Color authored = material(name).GetColor("Color");

    Options().HighContrastToggle->SetIsOn(true);
    for (const auto& [n, piece] : Manager().GetBoardHelper()->Pieces()) {
        EXPECT_EQ(material(n).GetColor("Color"), PieceHelper::HighContrastBack) << n;
        EXPECT_EQ(material(n).GetFloat(PieceHelper::Pattern, 0), 1.0f) << n << " has the striped pattern";
    }
    EXPECT_GE(Contrast(PieceHelper::HighContrastBack, boardColour), 4.5);
    EXPECT_GE(Contrast(PieceHelper::HighContrastBack, background), 4.5);
    // The backdrop is drawn as a gradient up to about half as bright again.
    const engine::Color lightest{std::min(1.0f, background.r * 1.55f + 0.04f), std::min(1.0f, background.g * 1.55f + 0.04f),
                                 std::min(1.0f, background.b * 1.55f + 0.04f), 1};
    // Passing against the flat colour does not cover the bright end, so that is checked too. A
    // background channel of 0.2 becomes 0.2 * 1.55 + 0.04 = 0.35, and min caps the result at 1.
    EXPECT_GE(Contrast(PieceHelper::HighContrastBack, lightest), 4.5);
    // Keeps the checks above meaningful: if the normal backs reached 4.5 as well, they would pass
    // without the option doing anything.
    EXPECT_LT(Contrast(authored, boardColour), 4.5) << "the board's own colour is the quiet look this option is for";

    Options().HighContrastToggle->SetIsOn(false);
    EXPECT_EQ(material(name).GetColor("Color"), authored);
    EXPECT_EQ(material(name).GetFloat(PieceHelper::Pattern, 0), 0.0f);
}

TEST_F(Comfort, TheOptionsLastAcrossARestartInTheirOwnFile) {
    EXPECT_FALSE(std::filesystem::exists(ComfortSettings::PathIn(dataFolder))) << "nothing is written until an option changes";
    SetAll(true);
    // The fourth value is the fullscreen choice, which the three toggles must leave alone.
    EXPECT_EQ(ComfortSettings::Load(dataFolder), (ComfortSettings{true, true, true, false}));
    Options().SetFullscreen(true);  // what F11 does besides the window
    EXPECT_EQ(ComfortSettings::Load(dataFolder), (ComfortSettings{true, true, true, true}));

    // Stands in for a restart: the scene is built anew while the data folder stays, so the toggles
    // can get their state back from the file.
    StopScene();
    StartScene();
    EXPECT_TRUE(Options().ReducedMotionToggle->IsOn());
    EXPECT_TRUE(Options().LargerTextToggle->IsOn());
    EXPECT_TRUE(Options().HighContrastToggle->IsOn());
    EXPECT_TRUE(Options().Comfort().fullscreen);
    // Off and on again, because setting a toggle that is already on changes nothing. The
    // fullscreen choice has to survive both changes.
    Options().HighContrastToggle->SetIsOn(false);
    Options().HighContrastToggle->SetIsOn(true);
    EXPECT_TRUE(ComfortSettings::Load(dataFolder).fullscreen) << "a comfort option's change keeps the window's choice";
    EXPECT_TRUE(engine::Motion::Reduced());
    EXPECT_TRUE(game.orbit->ReducedMotion);
    // The factor applies when drawing and fontSize keeps its own value: a label of size 20 is
    // drawn at 26.
    EXPECT_FLOAT_EQ(game.scoreText->DrawnSize(), game.scoreText->fontSize * 1.3f) << "every label is drawn 1.3 times its size";
    StartFromMenus();
    Wait(1.2f);
    const std::string name = ClosedPair().first;
    EXPECT_EQ(Piece(name).GetGameObject().GetComponent<engine::MeshRenderer>()->GetMaterial().GetFloat(PieceHelper::Pattern, 0), 1.0f)
        << "a board dealt later has the high-contrast backs too";

    // A damaged file starts everything off.
    StopScene();
    // Cut off in the middle of "true", so the JSON cannot be parsed. The temporary stream closes
    // at the end of the statement, which puts the text on disk before the scene starts and reads
    // it.
    std::ofstream(ComfortSettings::PathIn(dataFolder), std::ios::trunc) << "{\"reducedMotion\": tru";
    // Must exist before StartScene, as the warning is logged while the settings load.
    engine::LogCapture log;
    StartScene();
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "COMFORT " + ComfortSettings::PathIn(dataFolder).string() + " is damaged; the options start off"));
    EXPECT_FALSE(Options().ReducedMotionToggle->IsOn());
    // Neither this flag nor the size factor belongs to a scene, so a start with everything off has
    // to set them back and not merely skip turning them on.
    EXPECT_FALSE(engine::Motion::Reduced());
    EXPECT_FLOAT_EQ(engine::TextLabel::SizeFactor(), 1.0f);
}

}  // namespace
}  // namespace tilvo::testing
