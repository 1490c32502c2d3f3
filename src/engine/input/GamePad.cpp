/*
 * Looks a controller button up by its exact, case-sensitive name.
 */
#include "engine/input/GamePad.h"

#include <array>

namespace tilvo::engine {

namespace {
// Must stay in the order of PadButton, because PadButtonFromName casts the index found here
// straight to the enum.
constexpr std::array<std::string_view, static_cast<std::size_t>(PadButton::Count)> Names = {
    "A", "B", "X", "Y", "Back", "Guide", "Start", "LeftStick", "RightStick", "LeftShoulder", "RightShoulder",
    "DPadUp", "DPadDown", "DPadLeft", "DPadRight",
};
}  // namespace

PadButton PadButtonFromName(std::string_view name) {
    for (std::size_t i = 0; i < Names.size(); ++i)
        if (Names[i] == name) return static_cast<PadButton>(i);
    return PadButton::Count;
}

}  // namespace tilvo::engine
