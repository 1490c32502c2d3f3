/*
 * Turns a key id into an RSA public key, downloading the key set when the id is not held. Find
 * looks in the map under the mutex; on a miss it waits for a running fetch or does one itself.
 * Fetch touches none of the guarded members, and its result replaces the whole map, so keys no
 * longer published drop out.
 */
#include "server/JwksCache.h"

#include "engine/core/Log.h"
#include "server/Base64Url.h"

#include <nlohmann/json.hpp>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/param_build.h>

namespace tilvo::server {

namespace {
constexpr int MIN_MODULUS_BITS = 2048;

// An RSA public key from the modulus and exponent of a JWK; nothing if either is unusable.
JwksCache::Key RsaKey(const std::string& modulus, const std::string& exponent) {
    const auto n = Base64Url::Decode(modulus);
    const auto e = Base64Url::Decode(exponent);
    if (!n || !e || n->empty() || e->empty()) return nullptr;
    BIGNUM* bn = BN_bin2bn(reinterpret_cast<const unsigned char*>(n->data()), static_cast<int>(n->size()), nullptr);
    BIGNUM* be = BN_bin2bn(reinterpret_cast<const unsigned char*>(e->data()), static_cast<int>(e->size()), nullptr);
    OSSL_PARAM_BLD* build = OSSL_PARAM_BLD_new();
    OSSL_PARAM* params = nullptr;
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr);
    EVP_PKEY* key = nullptr;
    // The chain stops at the first failure with key still null, and the frees below accept null.
    // The builder only points at bn and be until OSSL_PARAM_BLD_to_param copies them, so they must
    // live until then. BN_num_bits ignores leading zeros: 256 bytes with the top bit clear count
    // as 2047 at most and are refused.
    if (bn && be && build && ctx && BN_num_bits(bn) >= MIN_MODULUS_BITS && OSSL_PARAM_BLD_push_BN(build, OSSL_PKEY_PARAM_RSA_N, bn) == 1 &&
        OSSL_PARAM_BLD_push_BN(build, OSSL_PKEY_PARAM_RSA_E, be) == 1 && (params = OSSL_PARAM_BLD_to_param(build)) != nullptr &&
        EVP_PKEY_fromdata_init(ctx) == 1) {
        if (EVP_PKEY_fromdata(ctx, &key, EVP_PKEY_PUBLIC_KEY, params) != 1) key = nullptr;
    }
    EVP_PKEY_CTX_free(ctx);
    OSSL_PARAM_free(params);
    OSSL_PARAM_BLD_free(build);
    BN_free(bn);
    BN_free(be);
    return JwksCache::Key(key, EVP_PKEY_free);
}
}  // namespace

JwksCache::JwksCache(const std::string& url, std::chrono::milliseconds fetchWait) : _client(url), _fetchWait(fetchWait) {}

// The caller holds _mutex. The returned pointer shares ownership, so a key in use survives a
// replacement of the map.
JwksCache::Key JwksCache::LookupLocked(const std::string& kid) const {
    const auto it = _keys.find(kid);
    return it == _keys.end() ? nullptr : it->second;
}

JwksCache::Key JwksCache::Find(const std::string& kid, int64_t now) {
    std::unique_lock lock(_mutex);
    if (auto key = LookupLocked(kid)) return key;
    if (_fetching) {
        // Another caller's fetch may bring the key; its own deadline ends it, and this wait too.
        _fetched.wait_for(lock, _fetchWait, [this] { return !_fetching; });
        return LookupLocked(kid);
    }
    // After a refresh at 1000, a miss at 1059 returns nothing and one at 1060 fetches.
    if (now - _lastRefresh < REFRESH_SECONDS) return nullptr;
    // Set before the fetch, so a failed one also uses up the interval.
    _lastRefresh = now;
    _fetching = true;
    lock.unlock();
    auto keys = Fetch();
    lock.lock();
    if (keys) _keys = std::move(*keys);  // otherwise the keys known so far stay
    _fetching = false;
    _fetched.notify_all();
    return LookupLocked(kid);
}

std::optional<std::map<std::string, JwksCache::Key>> JwksCache::Fetch() const {
    const auto answer = _client.Get("");
    if (!answer || answer->Status != 200) {
        engine::Log::Warning("LINK key set not fetched ({0})", answer ? "HTTP " + std::to_string(answer->Status) : std::string("no answer"));
        return std::nullopt;
    }
    // With exceptions off, malformed text gives a discarded value, which fails the is_object test.
    const auto doc = nlohmann::json::parse(answer->Body, nullptr, false);
    if (!doc.is_object() || !doc.contains("keys") || !doc["keys"].is_array()) {
        engine::Log::Warning("LINK key set is not a JSON Web Key Set");
        return std::nullopt;
    }
    std::map<std::string, Key> keys;
    for (const auto& jwk : doc["keys"]) {
        if (!jwk.is_object()) continue;
        // A missing or non-string member reads as empty.
        const auto text = [&](const char* name) { return jwk.contains(name) && jwk[name].is_string() ? jwk[name].get<std::string>() : std::string(); };
        // Only signing keys meant for RS256 (or not saying): a key is used for the one algorithm it was published for.
        if (text("kty") != "RSA" || text("kid").empty()) continue;
        if (!text("use").empty() && text("use") != "sig") continue;
        if (!text("alg").empty() && text("alg") != "RS256") continue;
        // An unusable key is skipped alone; of two usable keys with one id, the later stays.
        if (auto key = RsaKey(text("n"), text("e"))) keys[text("kid")] = std::move(key);
    }
    return keys;
}

}  // namespace tilvo::server
