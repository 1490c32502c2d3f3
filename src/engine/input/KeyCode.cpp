/*
 * Translates between key codes and names through one table indexed by the enumerator's value, so
 * both directions depend on table and enum having the same order.
 */
#include "engine/input/KeyCode.h"

#include <array>

namespace tilvo::engine {

namespace {
// Sized by Count, so a name left out still compiles: later names shift down by one and the last
// slot is an empty string.
constexpr std::array<std::string_view, static_cast<std::size_t>(KeyCode::Count)> Names = {
    "None",
    "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z",
    "Alpha0", "Alpha1", "Alpha2", "Alpha3", "Alpha4", "Alpha5", "Alpha6", "Alpha7", "Alpha8", "Alpha9",
    "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12",
    "BackQuote",
    "Space", "Return", "Escape", "Tab", "Backspace",
    "LeftArrow", "RightArrow", "UpArrow", "DownArrow",
    "LeftShift", "RightShift", "LeftControl", "RightControl",
    "PageUp", "PageDown", "Home", "End", "Plus", "Minus",
};
}  // namespace

KeyCode KeyCodeFromName(std::string_view name) {
    for (std::size_t i = 1; i < Names.size(); ++i)
        if (Names[i] == name) return static_cast<KeyCode>(i);
    return KeyCode::None;
}

std::string_view KeyCodeName(KeyCode key) {
    const auto index = static_cast<std::size_t>(key);
    return index < Names.size() ? Names[index] : Names[0];
}

KeyCode AlphaKey(int digit) {
    if (digit < 0 || digit > 9) return KeyCode::None;
    // Needs Alpha0 to Alpha9 to stay consecutive: digit 3 gives Alpha0 + 3, which is Alpha3.
    return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha0) + digit);
}

}  // namespace tilvo::engine
