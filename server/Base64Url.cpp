/*
 * Converts bytes to and from unpadded URL-safe Base64 by shifting input into the low end of a bit
 * buffer and taking output from the top of the bits still pending.
 */
#include "server/Base64Url.h"

#include <cstdint>

namespace tilvo::server {

namespace {
constexpr char ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

int Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '-') return 62;
    if (c == '_') return 63;
    return -1;
}
}  // namespace

std::string Base64Url::Encode(std::string_view bytes) {
    std::string out;
    out.reserve((bytes.size() * 4 + 2) / 3);
    uint32_t buffer = 0;
    int bits = 0;
    for (const unsigned char c : bytes) {
        // Bits already written shift out of the unsigned buffer harmlessly; only the lowest "bits"
        // of them still count.
        buffer = (buffer << 8) | c;
        bits += 8;
        while (bits >= 6) {
            bits -= 6;
            out += ALPHABET[(buffer >> bits) & 63];
        }
    }
    // Pads the last group with zero bits: "M" (01001101) gives 19, then 01 becomes 010000, so the
    // text is "TQ".
    if (bits > 0) out += ALPHABET[(buffer << (6 - bits)) & 63];
    return out;
}

std::optional<std::string> Base64Url::Decode(std::string_view text) {
    // One character left over carries six bits, too few for a byte.
    if (text.size() % 4 == 1) return std::nullopt;
    std::string out;
    out.reserve(text.size() * 3 / 4);
    uint32_t buffer = 0;
    int bits = 0;
    for (const char c : text) {
        const int v = Value(c);
        // Padding with '=' and whitespace are rejected here too.
        if (v < 0) return std::nullopt;
        buffer = (buffer << 6) | static_cast<uint32_t>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((buffer >> bits) & 0xFF);
        }
    }
    // The bits left over must be zero, so that each text decodes from exactly one encoding.
    if ((buffer & ((1u << bits) - 1)) != 0) return std::nullopt;
    return out;
}

}  // namespace tilvo::server
