// A provider's published signing keys (a JSON Web Key Set), by key id. An unknown key id fetches
// the set again, at most once a minute, so tokens signed with a rotated key verify while a
// stream of made-up key ids cannot turn this server into a load on the provider. The fetch runs
// outside the lock, one at a time: known key ids are answered from the keys held meanwhile, and
// callers that need the fetch wait for it no longer than a fetch may take.
#pragma once

#include "server/ProviderClient.h"

#include <openssl/evp.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace tilvo::server {

class JwksCache {
public:
    static constexpr int64_t REFRESH_SECONDS = 60;
    using Key = std::shared_ptr<EVP_PKEY>;

    explicit JwksCache(const std::string& url, std::chrono::milliseconds fetchWait = std::chrono::seconds(6));

    // The RS256 key published under `kid`; nothing when the set has none (after a refresh, if one was due).
    Key Find(const std::string& kid, int64_t now);

private:
    Key LookupLocked(const std::string& kid) const;
    std::optional<std::map<std::string, Key>> Fetch() const;  // nothing when the set could not be had

    ProviderClient _client;
    const std::chrono::milliseconds _fetchWait;  // the longest a caller waits for another's fetch
    std::mutex _mutex;
    std::condition_variable _fetched;
    std::map<std::string, Key> _keys;
    bool _fetching = false;
    int64_t _lastRefresh = INT64_MIN / 2;
};

}  // namespace tilvo::server
