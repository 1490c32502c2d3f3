// The player's settings, and the pause menu when pushed during a game: titled "PAUSED", its
// close button reading "Resume", with a quit button that abandons the game. The screen
// manager tells it which before each push.
#pragma once

#include "persistence/ComfortSettings.h"
#include "screens/OptionsControls.h"
#include "ui/BaseScreen.h"

#include <string>

namespace tilvo {

class OptionsScreen : public BaseScreen, public OptionsControls {
public:
    bool inGame = false;  // shown as the pause menu

    // The comfort options, kept in their own file (ComfortSettings) and applied at once.
    engine::Toggle* ReducedMotionToggle = nullptr;
    engine::Toggle* LargerTextToggle = nullptr;
    engine::Toggle* HighContrastToggle = nullptr;
    const ComfortSettings& Comfort() const { return _comfort; }
    void SetFullscreen(bool on);  // remembered with the comfort options; the window itself is the app's
    // Reduced motion to the tweens and the orbit camera, the text size to every label, the
    // piece backs to the board.
    static void ApplyComfort(const ComfortSettings& comfort, engine::Scene& scene, GesturePanOrbit* orbit);

    std::string ClassName() const override { return "OptionsScreen"; }
    void SetInGame(bool ingame) override { inGame = ingame; }

    void CaptureAndAdjust() override;  // hidden, then the settings into the controls
    void Push() override;              // the captions for the use, then the slide in

private:
    void InitComfort();
    ComfortSettings _comfort;
};

}  // namespace tilvo
