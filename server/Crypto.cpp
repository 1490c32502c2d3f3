/*
 * Makes random tokens, SHA-256 digests and argon2id password hashes on top of OpenSSL and
 * libargon2. HashPassword and VerifyPassword share one process-wide semaphore and block until a
 * slot is free, so a caller may wait as well as compute; the other two methods take no slot.
 * Failures throw std::runtime_error, except in VerifyPassword, which answers false.
 */
#include "server/Crypto.h"

#include <argon2.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/crypto.h>
#include <sched.h>

#include <algorithm>
#include <semaphore>
#include <stdexcept>
#include <thread>
#include <vector>

namespace tilvo::server {

namespace {
// OWASP's argon2id profile: 19 MiB, 2 passes, 1 lane.
constexpr uint32_t HASH_PASSES = 2;
constexpr uint32_t HASH_MEMORY_KIB = 19 * 1024;
constexpr uint32_t HASH_LANES = 1;
constexpr size_t SALT_BYTES = 16;
constexpr size_t HASH_BYTES = 32;

// The cores this process may run on: hardware_concurrency counts the machine's, also when the
// process is confined to a few of them.
std::ptrdiff_t UsableCores() {
    cpu_set_t cores;
    if (sched_getaffinity(0, sizeof cores, &cores) == 0) return std::max(1, CPU_COUNT(&cores));
    // hardware_concurrency may return 0 when the count is unknown; a semaphore starting at 0 would
    // block the first hash forever.
    return std::max(1u, std::thread::hardware_concurrency());
}

// Hashing is memory-hungry; more at once than there are cores only adds memory and makes every
// hash in flight take longer, not more of them finish.
std::counting_semaphore<1024>& HashSlots() {
    // Built on first use, so a later change of the process's affinity has no effect. The cap
    // matches the template argument, which the starting count must not exceed.
    static std::counting_semaphore<1024> slots(std::min<std::ptrdiff_t>(1024, UsableCores()));
    return slots;
}

// Gives the slot back on every way out, including the throw in HashPassword; a lost slot would
// lower the limit until restart.
struct SlotGuard {
    SlotGuard() { HashSlots().acquire(); }
    ~SlotGuard() { HashSlots().release(); }
    SlotGuard(const SlotGuard&) = delete;
    SlotGuard& operator=(const SlotGuard&) = delete;
};
}  // namespace

std::string Crypto::RandomBase64Url(size_t bytes) {
    std::vector<unsigned char> raw(bytes);
    if (RAND_bytes(raw.data(), static_cast<int>(raw.size())) != 1) throw std::runtime_error("no random bytes");
    static constexpr char ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string out;
    // The unpadded length rounded up: 16 bytes give (64 + 2) / 3 = 22 characters.
    out.reserve((bytes * 4 + 2) / 3);
    uint32_t acc = 0;
    int bits = 0;
    for (unsigned char b : raw) {
        // acc is never cleared: old bits shift out at the top and the mask picks the six wanted.
        // The byte 0xFF gives index 63, '_', and leaves two bits.
        acc = (acc << 8) | b;
        bits += 8;
        while (bits >= 6) {
            bits -= 6;
            out.push_back(ALPHABET[(acc >> bits) & 0x3F]);
        }
    }
    // The leftover bits are filled up with zeros on the right: after 0xFF they give 110000, index
    // 48, 'w', so the result is "_w".
    if (bits > 0) out.push_back(ALPHABET[(acc << (6 - bits)) & 0x3F]);
    return out;
}

std::string Crypto::Sha256Hex(std::string_view text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr) != 1) throw std::runtime_error("sha256 failed");
    static constexpr char HEX[] = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < length; ++i) {
        out.push_back(HEX[digest[i] >> 4]);
        out.push_back(HEX[digest[i] & 0xF]);
    }
    return out;
}

std::string Crypto::HashPassword(std::string_view password) {
    std::vector<unsigned char> salt(SALT_BYTES);
    if (RAND_bytes(salt.data(), static_cast<int>(salt.size())) != 1) throw std::runtime_error("no random bytes");
    const size_t encodedLength = argon2_encodedlen(HASH_PASSES, HASH_MEMORY_KIB, HASH_LANES, SALT_BYTES, HASH_BYTES, Argon2_id);
    std::string encoded(encodedLength, '\0');
    SlotGuard slot;
    const int rc = argon2id_hash_encoded(HASH_PASSES, HASH_MEMORY_KIB, HASH_LANES, password.data(), password.size(), salt.data(),
                                         salt.size(), HASH_BYTES, encoded.data(), encoded.size());
    if (rc != ARGON2_OK) throw std::runtime_error(std::string("argon2id: ") + argon2_error_message(rc));
    // argon2_encodedlen counts the terminating NUL, which must not stay in the stored string.
    encoded.resize(encoded.find('\0'));
    return encoded;
}

bool Crypto::VerifyPassword(std::string_view password, const std::string& encoded) {
    SlotGuard slot;
    // Passes and memory are read from the encoded string, so hashes stored before a change of the
    // constants still verify. A malformed string counts as a mismatch.
    return argon2id_verify(encoded.c_str(), password.data(), password.size()) == ARGON2_OK;
}

}  // namespace tilvo::server
