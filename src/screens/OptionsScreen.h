// The player's settings, and the pause menu when pushed during a game: titled "PAUSED", its
// close button reading "Resume", with a quit button that abandons the game. The screen
// manager tells it which before each push.
#pragma once

#include "screens/OptionsControls.h"
#include "ui/BaseScreen.h"

#include <string>

namespace tilvo {

class OptionsScreen : public BaseScreen, public OptionsControls {
public:
    bool inGame = false;  // shown as the pause menu

    std::string ClassName() const override { return "OptionsScreen"; }
    void SetInGame(bool ingame) override { inGame = ingame; }

    void CaptureAndAdjust() override;  // hidden, then the settings into the controls
    void Push() override;              // the captions for the use, then the slide in
};

}  // namespace tilvo
