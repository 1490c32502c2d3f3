/*
 * Connects toggles, a slider and a few buttons to the settings of the local save. InitSettings
 * first writes the saved values into the controls, the readouts and the orbit camera, then adds
 * listeners that apply each later change and store it in memory. SaveSettings passes the result on
 * to the save file. A control pointer that is null is skipped, so a scene may carry only some of
 * the controls.
 */
#include "screens/OptionsControls.h"

#include "analytics/TilvoAnalytics.h"
#include "audio/AudioManager.h"
#include "camera/GesturePanOrbit.h"
#include "engine/core/Log.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/PerformanceReadouts.h"
#include "engine/ui/Slider.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/Toggle.h"
#include "persistence/SaveManager.h"

#include <string>
#include <utility>

namespace tilvo {

using engine::Log;

namespace {
// Fetched anew at each use instead of being kept by the listeners. The settings object must exist
// by then, as the pointer is not tested.
SettingsData& Settings() { return *SaveManager::Current().GetLocalData().Settings; }

void Show(engine::Button* button, bool shown) {
    if (button) button->GetGameObject().SetActive(shown);
}

// One overlay switch: its log line, its setting and its readout.
struct Readout {
    const char* log;  // followed by the new state
    bool SettingsData::*setting;
    void (engine::PerformanceReadouts::*enable)(bool);
};
}  // namespace

void OptionsControls::InitSettings(const engine::Component& owner) {
    Log::Info("SettingsManager Init Settings");
    SettingsData& settings = Settings();
    const std::pair<engine::Toggle*, Readout> readouts[] = {
        {FpsToggle, {"FPS Toggled: ", &SettingsData::FPSCounter, &engine::PerformanceReadouts::SetFpsCounterEnabled}},
        {MemoryToggle, {"MEM Toggled: ", &SettingsData::MemoryCounter, &engine::PerformanceReadouts::SetMemoryCounterEnabled}},
        {DeviceInfoToggle, {"DEV Toggled: ", &SettingsData::DeviceInfoCounter, &engine::PerformanceReadouts::SetDeviceInfoEnabled}}};
    for (const auto& [toggle, readout] : readouts) {
        // The readout follows the saved setting even where its toggle is missing.
        const bool on = settings.*readout.setting;
        if (toggle) toggle->SetIsOnWithoutNotify(on);
        if (FpsCounter) (FpsCounter->*readout.enable)(on);
    }
    const auto alive = owner.GetHandle();
    for (const auto& [toggle, readout] : readouts) {
        if (!toggle) continue;
        // The readout is copied into the listener because the array it comes from ends with this
        // method. The handle is tested before any member is touched, since the listener may
        // outlast the owner.
        toggle->onValueChanged.AddListener([this, alive, readout = readout](bool on) {
            if (!alive) return;
            Log::InfoText(std::string(readout.log) + (on ? "True" : "False"));
            Settings().*readout.setting = on;
            if (FpsCounter) (FpsCounter->*readout.enable)(on);
        });
    }

    Log::Info("Setting Spin Speed to {0}", settings.SpinSpeed);
    if (SpinSpeed) SpinSpeed->SetValueWithoutNotify(settings.SpinSpeed);
    if (OrbitCamera) {
        // The two axes get opposite signs: a spin speed of 3 gives -3 for X and 3 for Y.
        // SpinSpeedChanged keeps the same rule.
        OrbitCamera->OrbitXSpeed = -settings.SpinSpeed;
        OrbitCamera->OrbitYSpeed = settings.SpinSpeed;
    }
    if (SpinSpeed)
        SpinSpeed->onValueChanged.AddListener([this, alive](float value) {
            if (alive) SpinSpeedChanged(value);
        });
}

void OptionsControls::SpinSpeedChanged(float value) {
    Log::Info("Spin Speed Updated: {0}", value);
    if (OrbitCamera) {
        OrbitCamera->OrbitXSpeed = -value;
        OrbitCamera->OrbitYSpeed = value;
    }
    Settings().SpinSpeed = value;
}

// Sets the same four controls as AdjustForOutofgameOptions, so switching from one use to the other
// leaves nothing of the previous one behind.
void OptionsControls::AdjustForIngameOptions() {
    if (Title) Title->SetText("PAUSED");
    if (CloseButtonText) CloseButtonText->SetText("Resume");
    Show(QuitGameButton, true);
    Show(DebugButton, true);
}

void OptionsControls::AdjustForOutofgameOptions() {
    if (Title) Title->SetText("Options");
    if (CloseButtonText) CloseButtonText->SetText("Close");
    Show(QuitGameButton, false);
    Show(DebugButton, true);
}

void OptionsControls::SaveSettings() {
    if (Audio) Audio->SaveSettings();
    // Until this call, a moved slider or toggle has changed only the settings in memory.
    SaveManager::Current().SaveLocalData(SaveManager::SAVE_NAME);
    TilvoAnalytics::Current().Options();
}

}  // namespace tilvo
