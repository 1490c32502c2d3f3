// The options screen in the composed game: from the menu and as the pause menu, every control
// taking effect at once and reaching the save when the screen closes.
#include "OptionsFixture.h"

#include "audio/AudioManager.h"
#include "camera/GesturePanOrbit.h"
#include "engine/audio/AudioSystem.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Slider.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/Toggle.h"
#include "screens/OptionsManager.h"

#include <cmath>

using namespace tilvo;
using namespace tilvo::testing;
using engine::LogCapture;
using engine::LogLevel;
using GameStates = GameState::GameStates;

namespace {
class OptionsTest : public OptionsFixture {
protected:
    // Returned by value, so a scale kept by a test does not follow the later animation.
    engine::Vector3 BoardScale() { return Manager().GetBoardInteraction().Board()->GetTransform().localScale; }

    // Pause, press Quit and answer the dialog.
    void QuitAnswering(const char* answer) {
        // Goes from the main menu through a running game to the paused one, then to the dialog.
        // `answer` is the name of the dialog button's object, such as "Button - No", and is looked
        // up across the whole scene, not just under the options screen.
        StartPlaying();
        Manager().OnClickOptions();
        Settle();
        Tap(InOptions("Quit"));
        player->RunFor(0.6f);  // the dialog zooms in
        engine::GameObject* button = InScene(answer);
        ASSERT_NE(button, nullptr);
        Tap(*button);
        player->RunFor(0.7f);  // and out again
    }
};

TEST_F(OptionsTest, FromTheMainMenuTheyHideQuitAndCloseOnceBackToTheMenuWithTheSettingsSaved) {
    ASSERT_EQ(State().State, GameStates::MainMenu);
    Manager().OnClickOptions();  // the main menu's Options button
    Settle();
    EXPECT_EQ(Top(), "OptionsScreen");
    EXPECT_EQ(Options().Title->Text(), "Options");
    EXPECT_EQ(Options().CloseButtonText->Text(), "Close");
    EXPECT_FALSE(Options().QuitGameButton->GetGameObject().ActiveInHierarchy());
    EXPECT_TRUE(Options().DebugButton->GetGameObject().ActiveInHierarchy());

    // Capture starts once the screen is open, so the checks below see only what closing it logs.
    LogCapture log;
    // The depth without the options screen. With two screens on the stack this is 1, and a second
    // pop caused by the extra press would leave 0 and fail the size check.
    const std::size_t under = game.screenManager->screenStack.size() - 1;
    // A tap takes two frames, far less than the 0.5 s slide, so the direct call to the handler
    // below comes while the screen is still leaving.
    Tap(InOptions("Close"));
    // Pressed again as it slides away (faster than a finger can follow it): the screen under it stays.
    InOptions("Close").GetComponent<engine::Button>()->onClick.Invoke();
    Settle();
    EXPECT_EQ(game.screenManager->screenStack.size(), under);
    EXPECT_FALSE(log.Contains(LogLevel::Error, "SCRMGR Attempting to pop stack when empty"));
    EXPECT_EQ(State().State, GameStates::MainMenu);
    EXPECT_FALSE(OnStack(Options()));
    EXPECT_FALSE(Options().UIScreen->ActiveSelf());
    for (const auto& line : log.Lines()) EXPECT_NE(line.Level, LogLevel::Warning) << line.Text;
    EXPECT_GE(log.Count("SaveManager saving tilvo local"), 1);
}

TEST_F(OptionsTest, DuringAGameTheyAreThePauseMenuThatStopsTheClockAndShrinksTheBoardUntilResumed) {
    StartPlaying();
    const engine::Vector3 playing = BoardScale();
    // No frame runs between this reading and the pause, so the clock has to show the same value
    // after the 1.3 s spent paused below.
    const float elapsed = Game().elapsedTime;

    Manager().OnClickOptions();  // the in-game pause button
    EXPECT_EQ(State().State, GameStates::Paused);
    EXPECT_EQ(Options().Title->Text(), "PAUSED");
    EXPECT_EQ(Options().CloseButtonText->Text(), "Resume");
    EXPECT_TRUE(Options().QuitGameButton->GetGameObject().ActiveInHierarchy());
    EXPECT_TRUE(Options().DebugButton->GetGameObject().ActiveInHierarchy());
    // Samples the animation partway, at 0.1 s, and again at 0.3 s, when it has to be finished. A
    // board that vanished at once would fail the first sample.
    player->RunFor(0.1f);
    EXPECT_LT(BoardScale().x, playing.x);  // shrinking, not gone at once
    EXPECT_GT(BoardScale().x, 0.0f);
    player->RunFor(0.2f);
    EXPECT_FLOAT_EQ(BoardScale().x, 0.0f);
    player->RunFor(1.0f);
    EXPECT_FLOAT_EQ(Game().elapsedTime, elapsed);

    Tap(InOptions("Close"));  // captioned "Resume"
    EXPECT_EQ(State().State, GameStates::Running);
    // Time for the board to grow back to the scale noted before the pause. The clock has to have
    // moved on by then as well.
    player->RunFor(0.3f);
    EXPECT_FLOAT_EQ(BoardScale().x, playing.x);
    EXPECT_GT(Game().elapsedTime, elapsed);
    EXPECT_FALSE(OnStack(Options()));
}

TEST_F(OptionsTest, QuitAnsweredNoLeavesTheGamePausedUnderTheOptions) {
    QuitAnswering("Button - No");
    EXPECT_EQ(State().State, GameStates::Paused);
    EXPECT_EQ(Top(), "OptionsScreen");
    // The dialog is gone by now, so the options screen has to accept input again, or the player
    // could neither resume nor quit.
    EXPECT_TRUE(Options().UIScreen->GetComponent<engine::CanvasGroup>()->interactable);
    EXPECT_FLOAT_EQ(BoardScale().x, 0.0f);
}

TEST_F(OptionsTest, QuitAnsweredYesAbandonsTheGameForTheMainMenu) {
    QuitAnswering("Button - Yes");
    EXPECT_EQ(State().State, GameStates::MainMenu);
    EXPECT_FALSE(OnStack(Options()));
    // A game without a main menu screen is allowed too: the stack is then empty and Top() gives an
    // empty string.
    EXPECT_EQ(Top(), game.screenManager->mainMenuScreen ? "MainMenuScreen" : "");
    EXPECT_FALSE(GameManager::IsGameInProgress(Game()));
}

TEST_F(OptionsTest, SlidersTakeEffectAtOnceAndAreSavedAndReportedOnClose) {
    engine::AudioSystem& audio = runtime->GetAudio();
    Manager().OnClickOptions();
    Settle();
    // Where the finger lands on each track and what the player gets right away.
    struct Case {
        // `row` names the object that holds the slider, `value` is in the slider's own units, and
        // `takesEffect` holds the checks made straight after the tap.
        const char* row;
        float value;
        std::function<void()> takesEffect;
    };
    const Case cases[] = {
        {"SpinSpeed", 2.0f,
         [&] {
             // One setting drives both axes with opposite signs: a spin speed of 2 gives -2 for X
             // and 2 for Y.
             EXPECT_NEAR(game.orbit->OrbitXSpeed, -2.0f, 1e-3f);
             EXPECT_NEAR(game.orbit->OrbitYSpeed, 2.0f, 1e-3f);
             EXPECT_NEAR(Settings().SpinSpeed, 2.0f, 1e-3f);
         }},
        {"MusicVolume", 0.8f, [&] { EXPECT_NEAR(audio.PlaylistMasterVolume(), 0.8f, 1e-3f); }},
        {"EffectsVolume", 0.3f, [&] { EXPECT_NEAR(audio.MasterVolume(), 0.3f, 1e-3f); }},
    };
    for (const Case& c : cases) {
        engine::GameObject& track = *InOptions(c.row).FindChild("Slider");
        const auto& slider = *track.GetComponent<engine::Slider>();
        // Turns the value into a fraction of the track's width, using the slider's own range so
        // the test survives a change of limits. On a track from 0 to 10, a value of 2 would be
        // tapped at 0.2 of the width.
        Tap(track, {(c.value - slider.minValue) / (slider.maxValue - slider.minValue), 0.5f});
        EXPECT_NEAR(slider.Value(), c.value, 1e-3f) << c.row;
        c.takesEffect();
    }

    // Drops whatever was recorded up to now, so the single event expected below has to come from
    // closing.
    analytics.events.clear();
    // There is no Settle() before the file is read: the save has to be written within the tap's
    // two frames, not at the end of the slide.
    Tap(InOptions("Close"));
    const SettingsData saved = Saved();
    EXPECT_NEAR(saved.SpinSpeed, 2.0f, 1e-3f);
    EXPECT_NEAR(saved.MusicVolume, 0.8f, 1e-3f);
    EXPECT_NEAR(saved.EffectsVolume, 0.3f, 1e-3f);
    ASSERT_EQ(analytics.events.size(), 1u);
    EXPECT_EQ(analytics.events[0].name, "options_change");
    const auto& values = analytics.events[0].values;
    // The values are read by position, so their order matters as well as their number. The first
    // two are left unchecked here.
    ASSERT_EQ(values.size(), 5u);
    EXPECT_NEAR(std::get<float>(values[2].second), 0.8f, 1e-3f);  // mvolume
    EXPECT_NEAR(std::get<float>(values[3].second), 0.3f, 1e-3f);  // evolume
    EXPECT_NEAR(std::get<float>(values[4].second), 2.0f, 1e-3f);  // spinspeed
}

TEST_F(OptionsTest, EachReadoutSwitchTurnsItsReadoutOnAndIsSaved) {
    struct Case {
        const char* row;
        // Pointers to members let one loop drive all three switches: the control, the stored
        // setting and the overlay's getter are each picked per row.
        engine::Toggle* OptionsControls::*toggle;
        bool SettingsData::*setting;
        bool (engine::PerformanceOverlay::*shown)() const;
        const char* log;
        const char* readout;  // part of the overlay's text
    };
    const Case cases[] = {
        {"FrameRate", &OptionsControls::FpsToggle, &SettingsData::FPSCounter, &engine::PerformanceOverlay::FpsCounterEnabled,
         "FPS Toggled: True", " FPS ("},
        {"Memory", &OptionsControls::MemoryToggle, &SettingsData::MemoryCounter, &engine::PerformanceOverlay::MemoryCounterEnabled,
         "MEM Toggled: True", "Memory: "},
        {"DeviceInfo", &OptionsControls::DeviceInfoToggle, &SettingsData::DeviceInfoCounter,
         &engine::PerformanceOverlay::DeviceInfoEnabled, "DEV Toggled: True", " cores "},
    };
    // A fresh save has every readout off, and the switches say so.
    for (const Case& c : cases) {
        // Checked before the screen has ever been opened, so the controls have to be set at
        // start-up and not on first showing.
        EXPECT_FALSE((Options().*c.toggle)->IsOn()) << c.row;
        EXPECT_FALSE((overlay->*c.shown)()) << c.row;
    }
    EXPECT_EQ(overlay->CurrentText(), "");

    Manager().OnClickOptions();
    Settle();
    for (const Case& c : cases) {
        // A new capture for each row, so the expected line has to come from this tap and not from
        // an earlier one.
        LogCapture log;
        Tap(InOptions(c.row));
        EXPECT_TRUE((Options().*c.toggle)->IsOn()) << c.row;
        EXPECT_TRUE((overlay->*c.shown)()) << c.row;
        // Searches for a part of the text because readouts switched on by earlier rows are still
        // showing.
        EXPECT_NE(overlay->CurrentText().find(c.readout), std::string::npos) << c.row;
        EXPECT_TRUE(Settings().*c.setting) << c.row;
        EXPECT_TRUE(log.Contains(c.log)) << c.row;
    }
    Tap(InOptions("Close"));
    const SettingsData saved = Saved();
    for (const Case& c : cases) EXPECT_TRUE(saved.*c.setting) << c.row;
    // Lets the screen finish sliding out before it is opened again.
    Settle();

    // Off again: the readout goes and the setting follows at once.
    Manager().OnClickOptions();
    Settle();
    LogCapture log;
    // The switch was left on by the loop above, so the same tap now turns it off.
    Tap(InOptions("Memory"));
    EXPECT_FALSE(overlay->MemoryCounterEnabled());
    EXPECT_FALSE(Settings().MemoryCounter);
    EXPECT_TRUE(log.Contains("MEM Toggled: False"));
}

class OptionsFromASave : public OptionsTest {
protected:
    // Set in the constructor because `seed` is used during set-up, before a test body gets
    // control. The memory readout stays off while the other two are on, so a start-up that gave
    // all three the same state would be noticed.
    OptionsFromASave() {
        seed = [](SettingsData& s) {
            s.SpinSpeed = 7;
            s.FPSCounter = true;
            s.MemoryCounter = false;
            s.DeviceInfoCounter = true;
        };
    }
};

TEST_F(OptionsFromASave, StartUpSetsControlsOrbitAndReadoutsWithoutFiringTheirHandlers) {
    EXPECT_TRUE(Options().FpsToggle->IsOn());
    EXPECT_FALSE(Options().MemoryToggle->IsOn());
    EXPECT_TRUE(Options().DeviceInfoToggle->IsOn());
    EXPECT_TRUE(overlay->FpsCounterEnabled());
    EXPECT_FALSE(overlay->MemoryCounterEnabled());
    EXPECT_TRUE(overlay->DeviceInfoEnabled());
    EXPECT_FLOAT_EQ(Options().SpinSpeed->Value(), 7.0f);
    EXPECT_FLOAT_EQ(game.orbit->OrbitXSpeed, -7.0f);
    EXPECT_FLOAT_EQ(game.orbit->OrbitYSpeed, 7.0f);
    EXPECT_TRUE(startupLog.Contains("SettingsManager Init Settings"));
    EXPECT_TRUE(startupLog.Contains("Setting Spin Speed to 7"));
    // A tap on a switch logs a line with "Toggled", as the test above shows. None may appear here,
    // since start-up has to set the controls without passing for a player's change.
    for (const std::string& line : startupLog.Texts()) {
        EXPECT_EQ(line.find("Toggled"), std::string::npos) << line;
        EXPECT_EQ(line.find("Spin Speed Updated"), std::string::npos) << line;
    }

    // The stand-alone options manager does the same with its own controls, at its start.
    engine::GameObject& o = player->GetScene().CreateObject("OptionsManager");
    auto& manager = o.AddComponent<OptionsManager>();
    manager.FpsToggle = &o.AddComponent<engine::Toggle>();
    manager.MemoryToggle = &player->GetScene().CreateObject("Memory").AddComponent<engine::Toggle>();
    manager.OrbitCamera = game.orbit;
    // Clears the 7 that start-up has already stored, so finding it again below shows that this
    // manager applied the setting itself.
    game.orbit->OrbitYSpeed = 0;
    // One frame is enough for the new component to start. Its controls and camera have to be
    // assigned before this.
    player->Step();
    EXPECT_TRUE(manager.FpsToggle->IsOn());
    EXPECT_FALSE(manager.MemoryToggle->IsOn());
    EXPECT_FLOAT_EQ(game.orbit->OrbitYSpeed, 7.0f);
}

}  // namespace
