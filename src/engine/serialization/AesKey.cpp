/*
 * Turns hex text into a 16-byte key, two digits per byte with the high digit first. BuildDefault
 * passes the build's setting through the same parser that other callers use.
 */
#include "engine/serialization/AesKey.h"

#include "BuildSettings.h"

namespace tilvo::engine {

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

Outcome<AesKey> AesKey::FromHex(std::string_view hex) {
    // Checking the length first keeps both digit lookups in the loop within the text.
    if (hex.size() != 2 * Size) return Outcome<AesKey>::Failure("a save key is 32 hex digits");
    std::array<std::uint8_t, Size> bytes{};
    for (std::size_t i = 0; i < Size; ++i) {
        const int high = HexDigit(hex[2 * i]);
        const int low = HexDigit(hex[2 * i + 1]);
        if (high < 0 || low < 0) return Outcome<AesKey>::Failure("a save key is 32 hex digits");
        // "3f" gives 3 * 16 + 15 = 63.
        bytes[i] = static_cast<std::uint8_t>(high * 16 + low);
    }
    return Outcome<AesKey>::Success(AesKey(bytes));
}

AesKey AesKey::BuildDefault() {
    // The build rejects a setting that is not 32 hex digits, so this parse cannot fail.
    static const AesKey key = FromHex(tilvo::build::SaveKeyHex).Value();
    return key;
}

}  // namespace tilvo::engine
