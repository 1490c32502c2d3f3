/*
 * Seals and opens byte buffers with the OpenSSL EVP sequence of init, update and final, which must
 * run in that order. Encrypt puts the vector it drew in front of the ciphertext, and Decrypt reads
 * it back from there, so the key is all a caller has to keep. Every failure comes back as an
 * Outcome, never as partial output.
 */
#include "engine/serialization/Aes.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <climits>
#include <memory>

namespace tilvo::engine {

namespace {

// Frees the cipher context on every return path, including the early failures.
struct ContextDeleter {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using Context = std::unique_ptr<EVP_CIPHER_CTX, ContextDeleter>;

using Bytes = Outcome<std::vector<std::uint8_t>>;

}  // namespace

Bytes Aes::Encrypt(std::span<const std::uint8_t> plain, const AesKey& key) {
    // EVP takes lengths as int, and the limit leaves room for the padding block.
    if (plain.size() > static_cast<std::size_t>(INT_MAX) - BlockSize) return Bytes::Failure("payload too large to encrypt");
    // Padding adds 1 to 16 bytes, so one spare block is enough. A 20-byte input reserves 52 bytes
    // and ends as 48: 16 of vector and 32 of ciphertext.
    std::vector<std::uint8_t> out(IvSize + plain.size() + BlockSize);
    if (RAND_bytes(out.data(), static_cast<int>(IvSize)) != 1) return Bytes::Failure("no random initialisation vector available");
    const Context context(EVP_CIPHER_CTX_new());
    int written = 0, last = 0;
    if (!context ||
        EVP_EncryptInit_ex(context.get(), EVP_aes_128_cbc(), nullptr, key.Bytes().data(), out.data()) != 1 ||
        EVP_EncryptUpdate(context.get(), out.data() + IvSize, &written, plain.data(), static_cast<int>(plain.size())) != 1 ||
        EVP_EncryptFinal_ex(context.get(), out.data() + IvSize + written, &last) != 1) {
        return Bytes::Failure("encryption failed");
    }
    out.resize(IvSize + static_cast<std::size_t>(written + last));
    return Bytes::Success(std::move(out));
}

Bytes Aes::Decrypt(std::span<const std::uint8_t> sealed, const AesKey& key) {
    if (sealed.size() < IvSize) return Bytes::Failure("file is shorter than the 16-byte initialisation vector");
    const std::size_t length = sealed.size() - IvSize;
    // Padding always adds at least one byte, so Encrypt never produces an empty ciphertext.
    if (length == 0 || length % BlockSize != 0) return Bytes::Failure("ciphertext is not a positive multiple of 16 bytes");
    if (length > static_cast<std::size_t>(INT_MAX)) return Bytes::Failure("ciphertext too large");
    std::vector<std::uint8_t> out(length + BlockSize);
    const Context context(EVP_CIPHER_CTX_new());
    int written = 0, last = 0;
    if (!context ||
        EVP_DecryptInit_ex(context.get(), EVP_aes_128_cbc(), nullptr, key.Bytes().data(), sealed.data()) != 1 ||
        EVP_DecryptUpdate(context.get(), out.data(), &written, sealed.data() + IvSize, static_cast<int>(length)) != 1) {
        return Bytes::Failure("decryption failed");
    }
    // Update holds back the last block until its padding can be checked here. For the 32-byte
    // ciphertext of a 20-byte input, Update writes 16 bytes and this step the other 4.
    if (EVP_DecryptFinal_ex(context.get(), out.data() + written, &last) != 1) {
        return Bytes::Failure("decryption failed: wrong key or damaged file (bad padding)");
    }
    out.resize(static_cast<std::size_t>(written + last));
    return Bytes::Success(std::move(out));
}

}  // namespace tilvo::engine
