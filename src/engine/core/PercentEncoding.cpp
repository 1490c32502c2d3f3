/*
 * Builds the encoded copy one byte at a time: unreserved bytes pass through, and the rest become
 * "%" with two uppercase hex digits, so a space turns into %20.
 */
#include "engine/core/PercentEncoding.h"

namespace tilvo::engine {

std::string PercentEncode(std::string_view text, bool keepSlashes) {
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    // Unsigned, because a negative char would index outside Hex.
    for (const unsigned char c : text) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
                           c == '_' || c == '~' || (keepSlashes && c == '/');
        if (plain) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(Hex[c >> 4]);
            out.push_back(Hex[c & 15]);
        }
    }
    return out;
}

}  // namespace tilvo::engine
