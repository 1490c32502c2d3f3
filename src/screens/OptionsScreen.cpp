#include "screens/OptionsScreen.h"

namespace tilvo {

void OptionsScreen::CaptureAndAdjust() {
    BaseScreen::CaptureAndAdjust();
    InitSettings(*this);
}

void OptionsScreen::Push() {
    if (inGame) {
        AdjustForIngameOptions();
    } else {
        AdjustForOutofgameOptions();
    }
    BaseScreen::Push();
}

}  // namespace tilvo
