// The settings controls shared by the options screen and the stand-alone options manager: the
// spin speed slider that sets the orbit camera's speeds, three switches of the performance
// readouts, the captions and buttons of the two uses (pause menu or options), and the save.
// Every change takes effect at once and lands in the settings of the local save; the file is
// written by SaveSettings.
#pragma once

namespace tilvo {

namespace engine {
class Button;
class Component;
class PerformanceReadouts;
class Slider;
class TextLabel;
class Toggle;
}  // namespace engine

class AudioManager;
class GesturePanOrbit;

class OptionsControls {
public:
    // Authored with the scene.
    AudioManager* Audio = nullptr;
    GesturePanOrbit* OrbitCamera = nullptr;
    engine::Slider* SpinSpeed = nullptr;
    engine::Button* QuitGameButton = nullptr;  // shown only in the pause menu
    engine::TextLabel* Title = nullptr;
    engine::TextLabel* CloseButtonText = nullptr;
    engine::Button* DebugButton = nullptr;
    engine::PerformanceReadouts* FpsCounter = nullptr;  // null where the platform has no overlay
    engine::Toggle* FpsToggle = nullptr;
    engine::Toggle* MemoryToggle = nullptr;
    engine::Toggle* DeviceInfoToggle = nullptr;

    void AdjustForIngameOptions();     // "PAUSED", "Resume", quit and debug shown
    void AdjustForOutofgameOptions();  // "Options", "Close", quit hidden, debug shown
    void SaveSettings();               // the audio manager's volumes, the local save, then analytics
    void OnClose() { SaveSettings(); }

protected:
    OptionsControls() = default;
    ~OptionsControls() = default;

    // Start-up: the controls and the readouts from the saved settings, the orbit speeds from
    // the spin speed, then the change handlers (so filling the controls fires none of them).
    // `owner` carries these controls; the handlers do nothing once it is gone.
    void InitSettings(const engine::Component& owner);

private:
    void SpinSpeedChanged(float value);
};

}  // namespace tilvo
