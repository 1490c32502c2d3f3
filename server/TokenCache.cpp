/*
 * Keeps confirmed tokens in one map under one mutex; a miss, whether absent or expired, tells the
 * caller to ask storage.
 */
#include "server/TokenCache.h"

namespace tilvo::server {

std::optional<int64_t> TokenCache::Find(const std::string& localId, const std::string& tokenHash, int64_t now) const {
    const std::string key = Key(localId, tokenHash);
    std::lock_guard lock(_mutex);
    const auto it = _entries.find(key);
    // The expiry second itself is already too late: ExpiresAt 100 is a miss at now 100.
    if (it == _entries.end() || it->second.ExpiresAt <= now) return std::nullopt;
    return it->second.AccountId;
}

void TokenCache::Remember(const std::string& localId, const std::string& tokenHash, int64_t accountId, int64_t expiresAt) {
    // Capacity 0 turns the cache off; without this return it would still hold one entry.
    if (_capacity == 0) return;
    std::string key = Key(localId, tokenHash);
    std::lock_guard lock(_mutex);
    // Expired entries are never answered; clearing when full also drops them.
    if (_entries.size() >= _capacity) _entries.clear();
    _entries.insert_or_assign(std::move(key), Entry{accountId, expiresAt});
}

}  // namespace tilvo::server
