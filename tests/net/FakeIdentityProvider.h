// A sign-in provider on 127.0.0.1 for the tests: Google/Apple-style signed ID tokens with a JWKS,
// a Facebook-style Graph (token inspection, "me", the installed-app OAuth flow with PKCE).
// Everything a test needs to forge or spoil is a call away; all state is in memory.
//
// Paths, relative to Url(""):
//   GET  /jwks                  the public keys (kid, RS256)
//   GET  /dialog/oauth          authorisation page: redirects at once to redirect_uri with code and state
//                               (or error=access_denied when DenyAuthorisation is set)
//   GET|POST /oauth/access_token  code + code_verifier (S256) + client_id + redirect_uri -> access_token, expires_in
//   GET  /debug_token           input_token + access_token "APPID|SECRET" -> {"data": {is_valid, app_id, expires_at, user_id}}
//   GET  /me                    access_token (query or "Authorization: Bearer") -> {"id", "name"} when fields=name
#pragma once

#include "LoopbackServer.h"

#include <openssl/evp.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace tilvo::test {

class FakeIdentityProvider {
public:
    static constexpr const char* GOOGLE_ISSUER = "https://accounts.google.com";
    static constexpr const char* APPLE_ISSUER = "https://appleid.apple.com";

    FakeIdentityProvider();  // serving at once
    ~FakeIdentityProvider();
    FakeIdentityProvider(const FakeIdentityProvider&) = delete;
    FakeIdentityProvider& operator=(const FakeIdentityProvider&) = delete;

    std::string Url(const std::string& path) const { return _server.Url(path); }
    std::string JwksUrl() const { return Url("/jwks"); }
    std::string GraphUrl() const { return Url(""); }  // the Graph base: "/debug_token", "/me", "/oauth/access_token"
    std::string AuthorizeUrl() const { return Url("/dialog/oauth"); }
    std::string TokenUrl() const { return Url("/oauth/access_token"); }

    static int64_t Now();  // Unix seconds

    // ---- ID tokens (Google, Apple)
    struct Claims {
        std::string Issuer = GOOGLE_ISSUER;
        std::string Audience;
        std::string Subject;
        int64_t ExpiresAt = Now() + 3600;
        std::string Kid;  // empty: the current key's
        std::string Name;
        std::string Picture;
    };
    std::string CurrentKid() const;
    std::string MintIdToken(const Claims& claims) const;                // RS256 with the published key
    std::string MintForgedIdToken(const Claims& claims) const;          // RS256 with a key nobody published, under the published kid
    static std::string MintUnsignedIdToken(const Claims& claims);       // alg "none", empty signature
    // HS256 keyed with the published modulus: what a verifier that trusts the header's alg would accept.
    std::string MintHs256IdToken(const Claims& claims) const;
    // A new key pair under a new kid; the old one stays published unless `dropOld`.
    void RotateKey(bool dropOld);
    void SetJwksAvailable(bool available);  // false: /jwks answers 503
    // A key set that is slow to come: Silent holds the answer back for `longest`, Trickle sends it
    // a byte every `step` (for `longest` at most, then the connection is cut). Answer: at once again,
    // and whatever is held back ends.
    enum class JwksPace { Answer, Silent, Trickle };
    void SetJwksPace(JwksPace pace, std::chrono::milliseconds step = {}, std::chrono::milliseconds longest = {});
    int JwksFetches() const;

    // ---- Facebook Graph
    // The app whose credentials /debug_token demands and whose client id /dialog/oauth accepts.
    void SetFacebookApp(const std::string& appId, const std::string& appSecret);
    // An access token the inspection endpoint knows; `appId` empty: the configured app's.
    std::string IssueFacebookToken(const std::string& userId, const std::string& name, int64_t expiresAt, const std::string& appId = "");
    void InvalidateFacebookToken(const std::string& token);  // inspection then says is_valid false
    int DebugTokenRequests() const;

    // ---- OAuth authorisation (installed-app flow)
    void SetSignedInUser(const std::string& userId, const std::string& name);  // who the authorisation page signs in
    void DenyAuthorisation(bool deny);
    int64_t TokenLifetime() const { return TOKEN_LIFETIME; }
    std::string LastRedirect() const;  // the Location the authorisation page answered with

private:
    static constexpr int64_t TOKEN_LIFETIME = 3600;
    struct KeyDeleter {
        void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
    };
    using Key = std::unique_ptr<EVP_PKEY, KeyDeleter>;
    struct PublishedKey {
        std::string Kid;
        Key Pair;
    };
    struct FacebookToken {
        std::string UserId;
        std::string Name;
        std::string AppId;
        int64_t ExpiresAt = 0;
        bool Valid = true;
    };
    struct PendingCode {
        std::string ClientId;
        std::string RedirectUri;
        std::string Challenge;
        std::string UserId;
        std::string Name;
    };

    void Routes();
    static std::string Sign(EVP_PKEY* key, const std::string& input);
    static std::string Token(const std::string& headerJson, const Claims& claims, EVP_PKEY* key);
    std::string JwksJson() const;
    std::string Modulus(EVP_PKEY* key) const;

    engine::test::LoopbackServer _server;
    mutable std::mutex _mutex;
    std::vector<PublishedKey> _keys;  // the last is the current one
    Key _strangerKey;
    int _nextKid = 1;
    bool _jwksAvailable = true;
    JwksPace _jwksPace = JwksPace::Answer;
    std::chrono::milliseconds _jwksStep{};
    std::chrono::milliseconds _jwksLongest{};
    uint64_t _paceChanges = 0;  // a wait ends when the pace changes
    std::condition_variable _paceChanged;
    int _jwksFetches = 0;
    std::string _appId = "fake-app";
    std::string _appSecret = "fake-app-secret";
    std::map<std::string, FacebookToken> _facebookTokens;
    int _debugTokenRequests = 0;
    std::map<std::string, PendingCode> _codes;
    std::string _userId = "10001";
    std::string _userName = "Fake Player";
    bool _deny = false;
    std::string _lastRedirect;
};

}  // namespace tilvo::test
