// A provider's published signing keys (a JSON Web Key Set), by key id. An unknown key id fetches
// the set again, at most once a minute, so tokens signed with a rotated key verify while a
// stream of made-up key ids cannot turn this server into a load on the provider.
#pragma once

#include "server/ProviderClient.h"

#include <openssl/evp.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace tilvo::server {

class JwksCache {
public:
    static constexpr int64_t REFRESH_SECONDS = 60;
    using Key = std::shared_ptr<EVP_PKEY>;

    explicit JwksCache(const std::string& url);

    // The RS256 key published under `kid`; nothing when the set has none (after a refresh, if one was due).
    Key Find(const std::string& kid, int64_t now);

private:
    Key Lookup(const std::string& kid);
    void Refresh();

    ProviderClient _client;
    std::mutex _keysMutex;
    std::map<std::string, Key> _keys;
    std::mutex _refreshMutex;  // one fetch at a time; callers behind it see its keys
    int64_t _lastRefresh = INT64_MIN / 2;
};

}  // namespace tilvo::server
