/*
 * Hashes the whole input with one OpenSSL call and spells each digest byte as two hex digits.
 */
#include "engine/serialization/Sha256.h"

#include <openssl/evp.h>

namespace tilvo::engine {

std::string Sha256::Hex(std::string_view bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
    static constexpr char Digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(length * 2);
    for (unsigned int i = 0; i < length; ++i) {
        // The high half goes first, so byte 0x3f becomes "3f".
        hex.push_back(Digits[digest[i] >> 4]);
        hex.push_back(Digits[digest[i] & 0xF]);
    }
    return hex;
}

}  // namespace tilvo::engine
