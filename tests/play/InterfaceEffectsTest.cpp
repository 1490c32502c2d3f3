// The interface effects in the composed game: every button's press sound and squeeze, the
// safe area, the options' arrangement on phones and desktops, and the developer's panel.
#include "OptionsFixture.h"

#include "BuildSettings.h"
#include "app/ClickBinding.h"
#include "app/InterfaceStyle.h"
#include "camera/MovementControl.h"
#include "model/GameStats.h"
#include "engine/audio/NullAudioDevice.h"
#include "engine/gfx/GraphicRaycaster.h"
#include "engine/ui/Button.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Slider.h"
#include "engine/ui/UiImage.h"
#include "screens/UIControl.h"
#include "ui/ButtonFx.h"
#include "ui/DialogManager.h"
#include "ui/ScreenArrangement.h"
#include "ui/SafeAreaAdjust.h"

#include <algorithm>
#include <ostream>

using namespace tilvo;
using namespace tilvo::testing;

namespace {
using Effects = OptionsFixture;

// Two sweeps are needed: the message box's button does not exist when the scene is first searched,
// so it is found by name once the box is open. Later steps use the options' Close button for the
// sound and the squeeze.
TEST_F(Effects, EveryButtonAndEveryDialogButtonPressesWithTheSoundAndASqueezeThatEndsAtFullSize) {
    std::vector<engine::Button*> buttons = player->GetScene().FindObjectsOfType<engine::Button>(true);
    ASSERT_FALSE(buttons.empty());
    for (engine::Button* b : buttons) EXPECT_NE(b->GetGameObject().GetComponent<ButtonFx>(), nullptr) << b->GetGameObject().Name();
    Manager().OnClickGetThemes();  // a message box, built when it opens
    player->RunFor(0.6f);
    engine::GameObject* ok = InScene("Button - OK");
    ASSERT_NE(ok, nullptr);
    EXPECT_NE(ok->GetComponent<ButtonFx>(), nullptr);
    Tap(*ok);
    player->RunFor(0.6f);

    // The cast is to a reference, so a runtime with another kind of device ends the test with
    // std::bad_cast instead of going on with a null pointer.
    auto& device = dynamic_cast<engine::NullAudioDevice&>(runtime->GetAudio().Device());
    // Counted after OK was tapped, so that press is left out. The check for exactly one more then
    // also requires that opening the options plays no one-shot of its own.
    const std::size_t before = device.OneShots().size();
    Manager().OnClickOptions();
    Settle();
    engine::GameObject& close = InOptions("Close");
    Tap(close);
    ASSERT_EQ(device.OneShots().size(), before + 1);
    const std::string clip = device.OneShots().back().Clip;
    const engine::SoundGroup* group = runtime->GetAudio().GetSoundGroup("ButtonPress");
    ASSERT_NE(group, nullptr);
    // Membership is checked instead of a fixed name, so whichever clip of the group was played
    // passes.
    EXPECT_NE(std::find(group->Clips.begin(), group->Clips.end(), clip), group->Clips.end()) << clip;

    // A second press in the middle of the first squeeze: the button still ends at full size.
    ButtonFx& fx = *close.GetComponent<ButtonFx>();
    // The effect is started directly, without another tap on Close. The check after 0.05 s proves
    // the squeeze is still under way, so the second press really interrupts it; an effect that
    // took the shrunken scale as its resting size would then end below 1.
    fx.Press();
    player->RunFor(0.05f);
    EXPECT_LT(close.GetTransform().localScale.x, 1.0f);
    fx.Press();
    player->RunFor(0.5f);
    EXPECT_EQ(close.GetTransform().localScale, engine::Vector3(1, 1, 1));
}

// A main menu as any layout makes it: Play and Options, bound to their handlers.
class MenuStandIn : public OptionsFixture {
protected:
    // The menu and the saved stats have to be in place before the game is composed, because the
    // composed game looks at them at startup. playedBefore must therefore already be set when this
    // runs.
    void BeforeComposition() override {
        OptionsFixture::BeforeComposition();
        if (playedBefore) SaveManager::Current().GetRemoteData().User->gameStats->Add("played", GameStats{});
        engine::Scene& scene = player->GetScene();
        engine::GameObject& menu = scene.CreateObject("Menu");
        auto& canvas = menu.AddComponent<engine::Canvas>();
        canvas.referenceShortSide = style::ReferenceShortSide;
        canvas.sortingOrder = 15;  // over the composed screens (the main menu is up), under the dialogs
        menu.AddComponent<engine::GraphicRaycaster>();
        play = &style::MakeButton(scene, menu.GetTransform(), "Play", "Play", style::Confirm, {0, 200}, {600, 150});
        play->GetGameObject().AddComponent<ClickBinding>().handler = "OnClickMainMenuPlay";
        options = &style::MakeButton(scene, menu.GetTransform(), "Options", "Options", style::Action, {0, -200}, {600, 150});
        options->GetGameObject().AddComponent<ClickBinding>().handler = "OnClickOptions";
    }
    // Samples the scale after every frame and keeps the largest distance from (1, 1, 1), so a peak
    // between start and end is not missed. The distance covers all three axes together: a scale of
    // (1.1, 1.1, 1) counts as about 0.14, not 0.1. A result of 0 means the scale was exactly 1
    // after each step.
    float Wobble(float seconds) {  // how far Play's scale strays from 1 meanwhile
        float most = 0;
        for (float t = 0; t < seconds; t += Step) {
            player->Step();
            most = std::max(most, glm::length(play->GetTransform().localScale - engine::Vector3(1, 1, 1)));
        }
        return most;
    }
    bool playedBefore = false;
    engine::Button* play = nullptr;
    engine::Button* options = nullptr;
};

TEST_F(MenuStandIn, TheOptionsTitleRuleFillsInAsTheOptionsOpen) {
    options->onClick.AddListener([this] { Manager().OnClickOptions(); });
    Tap(options->GetGameObject());
    const auto& rule = *InOptions("TitleRule").GetComponent<engine::UiImage>();
    // Read straight after the tap, with no settling, since the fill has to be caught in its first
    // half. The reference stays on the live image, so the later checks see its progress.
    EXPECT_LT(rule.fillAmount, 0.5f);
    player->RunFor(0.6f);
    EXPECT_FLOAT_EQ(rule.fillAmount, 1.0f);
    EXPECT_EQ(rule.color, style::TitleColor);
}

class PlayHint : public MenuStandIn, public ::testing::WithParamInterface<bool> {
protected:
    // Set in the constructor because BeforeComposition reads it; the test body would be too late.
    PlayHint() { playedBefore = GetParam(); }
};

TEST_P(PlayHint, PlayWobblesForAFirstGameUntilItIsPressed) {
    const bool playedBefore = GetParam();
    // The text has to match the logged line character for character, so a change to the message
    // must be made in both places.
    EXPECT_EQ(startupLog.Contains("Highting button Play ..."), !playedBefore);
    if (playedBefore) {
        EXPECT_EQ(Wobble(2.0f), 0.0f);
        return;
    }
    player->RunFor(1.0f);
    EXPECT_GT(Wobble(1.0f), 0.1f);  // a second cycle: it keeps asking
    Tap(play->GetGameObject());
    player->RunFor(0.3f);  // the squeeze is over
    EXPECT_EQ(Wobble(1.5f), 0.0f);
}

// The generator turns the bool into a readable suffix: false runs as FirstGame, true as
// PlayedBefore.
INSTANTIATE_TEST_SUITE_P(Players, PlayHint, ::testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "PlayedBefore" : "FirstGame"); });

// The stream operator makes a failing case print its name instead of its raw bytes.
struct SafeAreaCase {
    const char* name;
    engine::ScreenInsets insets;
    friend std::ostream& operator<<(std::ostream& out, const SafeAreaCase& c) { return out << c.name; }
};

// Each case runs on the same upright 1080 by 2340 screen, LandscapeNotch included; only the insets
// differ.
class SafeArea : public OptionsFixture, public ::testing::WithParamInterface<SafeAreaCase> {
protected:
    SafeArea() {
        width = 1080;
        height = 2340;
        insets = GetParam().insets;
    }
};

TEST_P(SafeArea, APanelFitsIntoTheDevicesSafeAreaOnceAndTheOptionsPanelDoes) {
    const engine::ScreenArea safe = engine::Screen::SafeArea();
    // Compares position and size exactly, in screen pixels. A panel inset twice would come out too
    // small and fail as surely as one not inset at all.
    auto expectFits = [&](const engine::Rect& r, const char* what) {
        EXPECT_FLOAT_EQ(r.Min.x, static_cast<float>(safe.x)) << what;
        EXPECT_FLOAT_EQ(r.Min.y, static_cast<float>(safe.y)) << what;
        EXPECT_FLOAT_EQ(r.Size.x, static_cast<float>(safe.width)) << what;
        EXPECT_FLOAT_EQ(r.Size.y, static_cast<float>(safe.height)) << what;
    };
    // On a canvas over the whole screen.
    engine::GameObject& canvas = player->GetScene().CreateObject("Canvas");
    canvas.AddComponent<engine::Canvas>().referenceShortSide = style::ReferenceShortSide;
    engine::GameObject& panel = player->GetScene().CreateObject("Panel", &canvas.GetTransform());
    auto& rect = panel.AddComponent<engine::RectTransform>();
    rect.Stretch();
    panel.AddComponent<SafeAreaAdjust>();
    player->Step();
    // Anchors are fractions of the parent, which here fills the screen, so pixels are divided by
    // the screen size and the canvas scale drops out. With no insets this gives 0 for the minimum
    // and 2340 / 2340 = 1 for the maximum.
    EXPECT_FLOAT_EQ(rect.anchorMin.x, static_cast<float>(safe.x) / static_cast<float>(width));
    EXPECT_FLOAT_EQ(rect.anchorMax.y, static_cast<float>(safe.y + safe.height) / static_cast<float>(height));
    expectFits(ScreenRect(panel), "panel");

    Manager().OnClickOptions();
    Settle();
    expectFits(ScreenRect(Options().UIPanel->GetGameObject()), "options");
    const engine::Rect card = ScreenRect(InOptions("Card"));
    // The card need not fill the safe area, so it is only held between its lower and upper edges.
    EXPECT_GE(card.Min.y, static_cast<float>(safe.y));
    EXPECT_LE(card.Max().y, static_cast<float>(safe.y + safe.height));
}

INSTANTIATE_TEST_SUITE_P(Devices, SafeArea,
                         ::testing::Values(SafeAreaCase{"NoNotch", {}}, SafeAreaCase{"NotchAndHomeBar", {0, 102, 0, 132}},
                                           SafeAreaCase{"LandscapeNotch", {132, 63, 0, 0}}),
                         [](const auto& info) { return std::string(info.param.name); });

// The landscape flag is the arrangement expected at the starting size; after the turn the test
// expects its opposite, so a square window would not fit here.
struct WindowCase {
    const char* name;
    int width, height;
    bool landscape;
    friend std::ostream& operator<<(std::ostream& out, const WindowCase& c) { return out << c.name; }
};

class OptionsArrangement : public OptionsFixture, public ::testing::WithParamInterface<WindowCase> {
protected:
    OptionsArrangement() {
        width = GetParam().width;
        height = GetParam().height;
    }

    // Every control of the pause menu inside the screen, a finger's size, and clear of the others.
    void ExpectUsable() {
        // Screen pixels per canvas unit. Heights are divided by it because MinTouch is in canvas
        // units: at a scale of 0.5, a control 60 pixels high counts as 120. The half unit of slack
        // below absorbs rounding.
        const float unit = engine::InterfaceRect::Of(*Options().UIScreen->GetComponent<engine::RectTransform>()).scale.x;
        std::vector<engine::Selectable*> controls;
        Options().UIScreen->GetComponentsInChildren(controls);
        // A control added to or removed from the pause menu has to be counted here. On a mismatch
        // ASSERT_EQ leaves only this helper, and the calling test carries on.
        ASSERT_EQ(controls.size(), 12u);  // three sliders, three readout and three comfort switches, close, debug, quit
        for (std::size_t i = 0; i < controls.size(); ++i) {
            const engine::Rect a = ScreenRect(controls[i]->GetGameObject());
            const std::string name = controls[i]->GetGameObject().Name();
            EXPECT_GE(a.Min.x, 0.0f) << name;
            EXPECT_GE(a.Min.y, 0.0f) << name;
            EXPECT_LE(a.Max().x, static_cast<float>(width)) << name;
            EXPECT_LE(a.Max().y, static_cast<float>(height)) << name;
            EXPECT_GE(a.Size.y / unit, style::MinTouch - 0.5f) << name;
            // Starting at i + 1 compares each pair once: 66 pairs for the twelve controls.
            for (std::size_t j = i + 1; j < controls.size(); ++j) {
                const engine::Rect b = ScreenRect(controls[j]->GetGameObject());
                // Two rectangles are apart when, on at least one axis, one ends where the other
                // begins or earlier. Touching edges pass: a control ending at 100 is clear of one
                // starting at 100.
                const bool apart = a.Max().x <= b.Min.x || b.Max().x <= a.Min.x || a.Max().y <= b.Min.y || b.Max().y <= a.Min.y;
                EXPECT_TRUE(apart) << name << " overlaps " << controls[j]->GetGameObject().Name();
            }
        }
    }
};

TEST_P(OptionsArrangement, ThePauseMenuFitsAndRearrangesWhenTheScreenTurns) {
    // The game has to be running first, since options opened during a game are the pause menu,
    // with the controls counted above.
    StartPlaying();
    Manager().OnClickOptions();
    Settle();
    auto& layout = *InOptions("Card").GetComponent<ScreenArrangement>();
    EXPECT_EQ(layout.IsLandscape(), GetParam().landscape);
    ExpectUsable();

    // The new size is set from the old values before they are swapped. The swap then keeps the
    // fixture's bounds in step, so ExpectUsable measures against the turned screen: 540 by 960
    // becomes 960 by 540.
    engine::Screen::Set(height, width, 160);  // turned
    std::swap(width, height);
    player->Step();
    EXPECT_EQ(layout.IsLandscape(), !GetParam().landscape);
    ExpectUsable();
}

INSTANTIATE_TEST_SUITE_P(Windows, OptionsArrangement,
                         ::testing::Values(WindowCase{"Phone9x16", 540, 960, false}, WindowCase{"Phone9x19", 540, 1170, false},
                                           WindowCase{"Desktop16x9", 1280, 720, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The panel goes from closed with flight paused, to open with flight still paused, to closed with
// flight running. Builds without the shortcuts must contain neither the panel nor the flight
// control, and the test ends there.
TEST_F(Effects, TabOpensTheFreeFlightPanelInDeveloperBuildsOnly) {
    UIControl* control = player->GetScene().FindObjectOfType<UIControl>(true);
    if constexpr (!build::DeveloperShortcuts) {
        EXPECT_EQ(control, nullptr);
        EXPECT_EQ(player->GetScene().FindObjectOfType<MovementControl>(true), nullptr);
        return;
    }
    ASSERT_NE(control, nullptr);
    MovementControl& flight = *control->movementControl;
    EXPECT_FALSE(control->gui->ActiveSelf());
    EXPECT_TRUE(flight.paused);  // the orbit camera keeps the view until a developer asks
    // A copy taken before flight can touch the camera, kept for the comparison at the end.
    const engine::Quaternion view = game.camera->GetTransform().localRotation;
    // Changed before the panel opens, so the slider can only show 8 if opening reads the current
    // speed.
    flight.moveSpeed = 8;

    // The key is held for one frame and released for the next, so the second call is a fresh press
    // and not a key still held down.
    auto press = [this] {
        runtime->GetInput().InjectKey(engine::KeyCode::Tab, true);
        player->Step();
        runtime->GetInput().InjectKey(engine::KeyCode::Tab, false);
        player->Step();
    };
    press();
    EXPECT_TRUE(control->gui->ActiveSelf());
    EXPECT_TRUE(flight.paused);
    EXPECT_FLOAT_EQ(control->MoveSpeed->Value(), 8.0f);
    EXPECT_FLOAT_EQ(control->MoveAccelleration->Value(), flight.speedMultiplier);
    // The opposite direction: moving the sliders has to reach the flight control at once, with no
    // frame in between.
    control->MoveSpeed->SetValue(12);
    control->MoveAccelleration->SetValue(3);
    EXPECT_FLOAT_EQ(flight.moveSpeed, 12.0f);
    EXPECT_FLOAT_EQ(flight.speedMultiplier, 3.0f);

    press();
    EXPECT_FALSE(control->gui->ActiveSelf());
    EXPECT_FALSE(flight.paused);
    // Taking over keeps the camera looking where it did.
    EXPECT_LT(engine::AngleBetweenDegrees(game.camera->GetTransform().localRotation, view), 0.5f);
}

}  // namespace
