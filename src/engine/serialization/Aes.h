// AES-128-CBC with PKCS#7 padding through OpenSSL EVP, in the save file layout:
// a 16-byte initialisation vector drawn from OpenSSL's generator for every call, then the
// ciphertext (a positive multiple of 16 bytes).
#pragma once

#include "engine/serialization/AesKey.h"
#include "engine/serialization/Outcome.h"

#include <cstdint>
#include <span>
#include <vector>

namespace tilvo::engine {

class Aes {
public:
    static constexpr std::size_t IvSize = 16;
    static constexpr std::size_t BlockSize = 16;

    static Outcome<std::vector<std::uint8_t>> Encrypt(std::span<const std::uint8_t> plain, const AesKey& key);  // IV + ciphertext
    static Outcome<std::vector<std::uint8_t>> Decrypt(std::span<const std::uint8_t> sealed, const AesKey& key);
};

}  // namespace tilvo::engine
