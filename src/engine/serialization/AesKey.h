// A 16-byte AES-128 key. The save files use the build's key (TILVO_SAVE_KEY, 32 hex digits, with a
// development default that a release build replaces); tools and tests pass another one. The key
// is never printed: no method turns it into text, and parse errors do not quote the input.
#pragma once

#include "engine/serialization/Outcome.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace tilvo::engine {

class AesKey {
public:
    static constexpr std::size_t Size = 16;

    static Outcome<AesKey> FromHex(std::string_view hex);  // exactly 32 hex digits
    static AesKey BuildDefault();                          // tilvo::build::SaveKeyHex

    explicit AesKey(const std::array<std::uint8_t, Size>& bytes) : _bytes(bytes) {}
    const std::array<std::uint8_t, Size>& Bytes() const { return _bytes; }
    bool operator==(const AesKey&) const = default;

private:
    std::array<std::uint8_t, Size> _bytes;
};

}  // namespace tilvo::engine
