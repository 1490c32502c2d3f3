// Game controller buttons and axes in the layout SDL's game controller API reports (an Xbox
// pad: A at the bottom, B on the right). Axes read -1..1 with y up; triggers 0..1.
#pragma once

#include <string_view>

namespace tilvo::engine {

enum class PadButton {
    A, B, X, Y, Back, Guide, Start, LeftStick, RightStick, LeftShoulder, RightShoulder,
    DPadUp, DPadDown, DPadLeft, DPadRight,
    Count  // not a button: the number of buttons
};

enum class PadAxis {
    LeftX, LeftY, RightX, RightY, LeftTrigger, RightTrigger,
    Count  // not an axis
};

PadButton PadButtonFromName(std::string_view name);  // Count when unknown

}  // namespace tilvo::engine
