// Keyboard keys by name. The names are the ones the window layer reports ("A", "Alpha3",
// "LeftArrow", "BackQuote", ...), so KeyCodeFromName is the whole translation.
#pragma once

#include <string_view>

namespace tilvo::engine {

enum class KeyCode {
    None,
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Alpha0, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    BackQuote,  // ` — the developer-shortcut toggle
    Space, Return, Escape, Tab, Backspace,
    LeftArrow, RightArrow, UpArrow, DownArrow,
    LeftShift, RightShift, LeftControl, RightControl,
    PageUp, PageDown, Home, End, Plus, Minus,
    Count  // not a key: the number of codes
};

KeyCode KeyCodeFromName(std::string_view name);  // exact enumerator name; None when unknown
std::string_view KeyCodeName(KeyCode key);       // the enumerator name; "None" for out-of-range values
KeyCode AlphaKey(int digit);                     // Alpha0..Alpha9 for 0..9; None otherwise

}  // namespace tilvo::engine
