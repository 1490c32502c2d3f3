// Tokens that storage confirmed, remembered until they expire, so that a player's every call
// does not read the tokens table. Tokens are never withdrawn before they expire, so a
// remembered one answers as storage would; a token not remembered is looked up in storage,
// which is also where tokens issued by other instances are found.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace tilvo::server {

class TokenCache {
public:
    explicit TokenCache(size_t capacity) : _capacity(capacity) {}

    // The account the local id and token hash belong to, if remembered and not expired at `now`.
    std::optional<int64_t> Find(const std::string& localId, const std::string& tokenHash, int64_t now) const;
    // What storage answered for a valid token; forgets everything once `capacity` tokens are held.
    void Remember(const std::string& localId, const std::string& tokenHash, int64_t accountId, int64_t expiresAt);

private:
    struct Entry {
        int64_t AccountId;
        int64_t ExpiresAt;
    };
    static std::string Key(const std::string& localId, const std::string& tokenHash) { return tokenHash + '\n' + localId; }

    size_t _capacity;
    mutable std::mutex _mutex;
    std::unordered_map<std::string, Entry> _entries;
};

}  // namespace tilvo::server
