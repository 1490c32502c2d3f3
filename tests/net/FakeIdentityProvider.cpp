/*
 * Plays an identity provider over local HTTP: it signs ID tokens, publishes the keys that verify
 * them, and runs a Facebook-style login with codes, access tokens and profile lookups. Setters
 * called from the test's thread change state that the route handlers read on the server's side, so
 * both take _mutex. A login goes from /dialog/oauth, which stores a one-use code, to
 * /oauth/access_token, which trades it for a token that /debug_token and /me then look up. Keys
 * and routes have to exist before the server starts, and the server has to stop before they are
 * destroyed.
 */
#include "FakeIdentityProvider.h"

#include <nlohmann/json.hpp>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/hmac.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>
#include <openssl/sha.h>

#include <cctype>
#include <chrono>

namespace tilvo::test {

namespace {
using Json = nlohmann::json;

std::string Base64Url(const std::string& bytes) {
    // EVP_EncodeBlock writes four characters per started group of three bytes plus a terminating
    // NUL, hence the extra byte. One input byte needs 4 + 1 = 5; the resize drops the NUL, and
    // stripping the two "=" leaves two characters.
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), reinterpret_cast<const unsigned char*>(bytes.data()),
                                  static_cast<int>(bytes.size()));
    out.resize(static_cast<size_t>(n));
    while (!out.empty() && out.back() == '=') out.pop_back();
    for (char& c : out) {
        if (c == '+') c = '-';
        else if (c == '/') c = '_';
    }
    return out;
}

// The argument counts random bytes, not characters: 18 bytes give 24 characters and 24 give 32.
// The base64url alphabet lets the result go into a query string without escaping.
std::string RandomText(size_t bytes) {
    std::string raw(bytes, '\0');
    RAND_bytes(reinterpret_cast<unsigned char*>(raw.data()), static_cast<int>(raw.size()));
    return Base64Url(raw);
}

std::string Sha256(const std::string& text) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
    return std::string(reinterpret_cast<const char*>(digest), sizeof digest);
}

EVP_PKEY* NewRsaKey() { return EVP_RSA_gen(2048); }

void SendJson(httplib::Response& res, const Json& body, int status = 200) {
    res.status = status;
    res.set_content(body.dump(), "application/json");
}

// The code travels in the JSON body while the HTTP status stays 400, so error 190 also arrives as
// a 400.
void OAuthError(httplib::Response& res, const std::string& message, int code) {
    SendJson(res, {{"error", {{"message", message}, {"type", "OAuthException"}, {"code", code}}}}, 400);
}

std::string PercentEncoded(const std::string& text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // Unsigned, because a negative char would be out of range for isalnum and would index hex
    // below zero. A space (0x20) becomes "%20": high nibble first, then the low one.
    for (const unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// A request parameter from the query or a form body (httplib folds both into params).
std::string Param(const httplib::Request& req, const char* name) { return req.has_param(name) ? req.get_param_value(name) : std::string(); }
}  // namespace

// The stranger key is made once and never joins _keys, so a token signed with it matches nothing
// that /jwks publishes. RotateKey runs before the start so that _keys.back() is valid from the
// first request on.
FakeIdentityProvider::FakeIdentityProvider() : _strangerKey(NewRsaKey()) {
    RotateKey(false);
    Routes();
    _server.Start();
}

FakeIdentityProvider::~FakeIdentityProvider() {
    SetJwksPace(JwksPace::Answer);  // nothing held back keeps the server from stopping
    // The handlers capture this, so the server has to be down before the members they use are
    // destroyed.
    _server.Stop();
}

void FakeIdentityProvider::SetJwksPace(JwksPace pace, std::chrono::milliseconds step, std::chrono::milliseconds longest) {
    {
        std::lock_guard lock(_mutex);
        _jwksPace = pace;
        _jwksStep = step;
        _jwksLongest = longest;
        // Waiters compare this counter rather than the pace itself, so a quick change there and
        // back, or setting the same pace again, still releases them.
        ++_paceChanges;
    }
    _paceChanged.notify_all();
}

int64_t FakeIdentityProvider::Now() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// ---------------------------------------------------------------- keys and ID tokens
void FakeIdentityProvider::RotateKey(bool dropOld) {
    // Generated before taking the lock, since making an RSA key is slow and would hold up the
    // handlers meanwhile.
    Key key(NewRsaKey());
    std::lock_guard lock(_mutex);
    // Without dropOld the earlier keys stay published and their tokens still verify. Clearing and
    // adding happen under one lock, so no request sees an empty list, and the last entry is the
    // newest key.
    if (dropOld) _keys.clear();
    _keys.push_back(PublishedKey{"fake-key-" + std::to_string(_nextKid++), std::move(key)});
}

std::string FakeIdentityProvider::CurrentKid() const {
    std::lock_guard lock(_mutex);
    return _keys.back().Kid;
}

void FakeIdentityProvider::SetJwksAvailable(bool available) {
    std::lock_guard lock(_mutex);
    _jwksAvailable = available;
}

int FakeIdentityProvider::JwksFetches() const {
    std::lock_guard lock(_mutex);
    return _jwksFetches;
}

// Returns the raw RSA-SHA256 signature, or an empty string when OpenSSL refuses. The first
// EVP_DigestSign call, with no buffer, only reports the size needed; the second signs and sets the
// actual length.
std::string FakeIdentityProvider::Sign(EVP_PKEY* key, const std::string& input) {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    size_t length = 0;
    std::string signature;
    if (EVP_DigestSignInit(ctx, nullptr, EVP_sha256(), nullptr, key) == 1 &&
        EVP_DigestSign(ctx, nullptr, &length, reinterpret_cast<const unsigned char*>(input.data()), input.size()) == 1) {
        signature.resize(length);
        if (EVP_DigestSign(ctx, reinterpret_cast<unsigned char*>(signature.data()), &length, reinterpret_cast<const unsigned char*>(input.data()),
                           input.size()) != 1) {
            length = 0;
        }
        signature.resize(length);
    }
    EVP_MD_CTX_free(ctx);
    return signature;
}

namespace {
std::string PayloadJson(const FakeIdentityProvider::Claims& claims) {
    // The expiry comes straight from the claims and is not checked against iat, so a token can be
    // minted already expired.
    Json payload = {{"iss", claims.Issuer}, {"aud", claims.Audience}, {"sub", claims.Subject}, {"iat", FakeIdentityProvider::Now()},
                    {"exp", claims.ExpiresAt}};
    if (!claims.Name.empty()) payload["name"] = claims.Name;
    if (!claims.Picture.empty()) payload["picture"] = claims.Picture;
    return payload.dump();
}

std::string HeaderJson(const std::string& alg, const std::string& kid) { return Json{{"alg", alg}, {"kid", kid}, {"typ", "JWT"}}.dump(); }
}  // namespace

std::string FakeIdentityProvider::Token(const std::string& headerJson, const Claims& claims, EVP_PKEY* key) {
    // The signature covers the encoded text "header.payload", dot included, not the JSON itself.
    const std::string input = Base64Url(headerJson) + "." + Base64Url(PayloadJson(claims));
    return input + "." + Base64Url(Sign(key, input));
}

std::string FakeIdentityProvider::MintIdToken(const Claims& claims) const {
    std::lock_guard lock(_mutex);
    // A kid in the claims that matches a published key selects that key. An unknown kid still goes
    // into the header but the newest key signs, giving a token whose key cannot be found by its
    // kid. An empty kid means the newest key under its own name.
    const PublishedKey* key = &_keys.back();
    for (const auto& k : _keys) {
        if (k.Kid == claims.Kid) key = &k;
    }
    return Token(HeaderJson("RS256", claims.Kid.empty() ? key->Kid : claims.Kid), claims, key->Pair.get());
}

std::string FakeIdentityProvider::MintForgedIdToken(const Claims& claims) const {
    std::lock_guard lock(_mutex);
    return Token(HeaderJson("RS256", claims.Kid.empty() ? _keys.back().Kid : claims.Kid), claims, _strangerKey.get());
}

std::string FakeIdentityProvider::MintUnsignedIdToken(const Claims& claims) {
    // The trailing dot keeps the three-part form with an empty signature. An empty kid stays empty
    // here, as no key is consulted.
    return Base64Url(HeaderJson("none", claims.Kid)) + "." + Base64Url(PayloadJson(claims)) + ".";
}

std::string FakeIdentityProvider::MintHs256IdToken(const Claims& claims) const {
    std::lock_guard lock(_mutex);
    // The HMAC secret is the base64url text of the modulus, the very string /jwks shows as "n",
    // not the raw bytes. The signature therefore matches for a verifier that lets the header
    // choose HMAC and uses that published text as its key.
    const std::string secret = Modulus(_keys.back().Pair.get());
    const std::string input = Base64Url(HeaderJson("HS256", claims.Kid.empty() ? _keys.back().Kid : claims.Kid)) + "." + Base64Url(PayloadJson(claims));
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha256(), secret.data(), static_cast<int>(secret.size()), reinterpret_cast<const unsigned char*>(input.data()), input.size(), mac, &length);
    return input + "." + Base64Url(std::string(reinterpret_cast<const char*>(mac), length));
}

std::string FakeIdentityProvider::Modulus(EVP_PKEY* key) const {
    // Must start as null: OpenSSL then allocates the number, and it is ours to free. For a
    // 2048-bit key the modulus is 256 bytes, or 342 characters once encoded.
    BIGNUM* n = nullptr;
    EVP_PKEY_get_bn_param(key, OSSL_PKEY_PARAM_RSA_N, &n);
    std::string bytes(static_cast<size_t>(BN_num_bytes(n)), '\0');
    BN_bn2bin(n, reinterpret_cast<unsigned char*>(bytes.data()));
    BN_free(n);
    return Base64Url(bytes);
}

// Takes no lock itself but walks _keys, so callers must hold _mutex. An exponent of 65537 is the
// bytes 01 00 01 and is published as "AQAB".
std::string FakeIdentityProvider::JwksJson() const {
    Json keys = Json::array();
    for (const auto& k : _keys) {
        BIGNUM* e = nullptr;
        EVP_PKEY_get_bn_param(k.Pair.get(), OSSL_PKEY_PARAM_RSA_E, &e);
        std::string exponent(static_cast<size_t>(BN_num_bytes(e)), '\0');
        BN_bn2bin(e, reinterpret_cast<unsigned char*>(exponent.data()));
        BN_free(e);
        keys.push_back({{"kty", "RSA"}, {"use", "sig"}, {"alg", "RS256"}, {"kid", k.Kid}, {"n", Modulus(k.Pair.get())}, {"e", Base64Url(exponent)}});
    }
    return Json{{"keys", keys}}.dump();
}

// ---------------------------------------------------------------- Facebook
void FakeIdentityProvider::SetFacebookApp(const std::string& appId, const std::string& appSecret) {
    std::lock_guard lock(_mutex);
    _appId = appId;
    _appSecret = appSecret;
}

// An empty appId means the app configured at this moment, so SetFacebookApp has to come first; a
// later change does not alter tokens already issued. Passing another id makes a token that belongs
// to a different app, and a past expiresAt makes an expired one.
std::string FakeIdentityProvider::IssueFacebookToken(const std::string& userId, const std::string& name, int64_t expiresAt, const std::string& appId) {
    std::lock_guard lock(_mutex);
    std::string token = "EAAF" + RandomText(24);
    _facebookTokens[token] = FacebookToken{userId, name, appId.empty() ? _appId : appId, expiresAt, true};
    return token;
}

void FakeIdentityProvider::InvalidateFacebookToken(const std::string& token) {
    std::lock_guard lock(_mutex);
    // The entry is marked, not erased, so /debug_token can still name its user and app while
    // reporting it invalid. Unknown tokens are ignored.
    if (auto it = _facebookTokens.find(token); it != _facebookTokens.end()) it->second.Valid = false;
}

int FakeIdentityProvider::DebugTokenRequests() const {
    std::lock_guard lock(_mutex);
    return _debugTokenRequests;
}

// The user is copied into the code when /dialog/oauth answers, so a change here affects later
// authorisations, not codes already handed out.
void FakeIdentityProvider::SetSignedInUser(const std::string& userId, const std::string& name) {
    std::lock_guard lock(_mutex);
    _userId = userId;
    _userName = name;
}

void FakeIdentityProvider::DenyAuthorisation(bool deny) {
    std::lock_guard lock(_mutex);
    _deny = deny;
}

std::string FakeIdentityProvider::LastRedirect() const {
    std::lock_guard lock(_mutex);
    return _lastRedirect;
}

// ---------------------------------------------------------------- the paths
void FakeIdentityProvider::Routes() {
    auto& http = _server.Routes();

    http.Get("/jwks", [this](const httplib::Request&, httplib::Response& res) {
        std::unique_lock lock(_mutex);
        // Counted before the availability check, so fetches answered with 503 count too.
        ++_jwksFetches;
        if (!_jwksAvailable) return SendJson(res, {{"error", "unavailable"}}, 503);
        const uint64_t pace = _paceChanges;
        const auto until = std::chrono::steady_clock::now() + _jwksLongest;
        // The wait releases _mutex, so setters and other requests carry on meanwhile. When the
        // pace changes or the longest time runs out, the request goes on and is answered.
        if (_jwksPace == JwksPace::Silent) _paceChanged.wait_until(lock, until, [&] { return _paceChanges != pace; });
        if (_jwksPace != JwksPace::Trickle) return res.set_content(JwksJson(), "application/json");
        // A shared snapshot, because the provider below runs after this handler has returned. It
        // also keeps the body at its announced length if keys rotate midway.
        const auto text = std::make_shared<std::string>(JwksJson());
        const auto step = _jwksStep;
        res.set_content_provider(text->size(), "application/json", [this, text, step, until, pace](size_t offset, size_t, httplib::DataSink& sink) {
            std::unique_lock wait(_mutex);
            // Runs once per byte sent. With a step of 100 ms and a longest of 2 s, about 20 bytes
            // get out before the response is cut; a pace change cuts it at once.
            const bool changed = _paceChanged.wait_for(wait, step, [&] { return _paceChanges != pace; });
            if (changed || std::chrono::steady_clock::now() > until) return false;  // cut
            return sink.write(text->data() + offset, 1);
        });
    });

    http.Get("/dialog/oauth", [this](const httplib::Request& req, httplib::Response& res) {
        const std::string redirect = Param(req, "redirect_uri");
        const std::string state = Param(req, "state");
        // Installed apps answer on a loopback port; anything else is no redirect this provider makes.
        if (redirect.rfind("http://127.0.0.1:", 0) != 0 && redirect.rfind("http://localhost:", 0) != 0) {
            res.status = 400;
            return res.set_content("redirect_uri must be a loopback address", "text/plain");
        }
        std::lock_guard lock(_mutex);
        std::string query;
        // Checked first, so a denial wins over an invalid request. Errors also go back through the
        // redirect, with the state, and are recorded in _lastRedirect.
        if (_deny) {
            query = "error=access_denied&error_reason=user_denied";
        } else if (Param(req, "client_id") != _appId || Param(req, "response_type") != "code") {
            query = "error=invalid_request";
        } else if (Param(req, "code_challenge").empty() || Param(req, "code_challenge_method") != "S256") {
            query = "error=invalid_request&error_description=PKCE+S256+required";
        } else {
            const std::string code = RandomText(18);
            _codes[code] = PendingCode{_appId, redirect, Param(req, "code_challenge"), _userId, _userName};
            query = "code=" + code;
        }
        query += "&state=" + PercentEncoded(state);
        // A redirect address that already has a query is extended with "&", so "/cb?a=1" becomes
        // "/cb?a=1&code=...".
        _lastRedirect = redirect + (redirect.find('?') == std::string::npos ? "?" : "&") + query;
        res.set_redirect(_lastRedirect, 302);
    });

    auto exchange = [this](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(_mutex);
        const auto it = _codes.find(Param(req, "code"));
        if (it == _codes.end()) return OAuthError(res, "This authorization code has been used or is unknown.", 100);
        // Copied because the erase would leave a reference dangling. Lookup and erase share one
        // lock, so two simultaneous requests cannot both redeem a code.
        const PendingCode pending = it->second;
        _codes.erase(it);  // one use, whatever the outcome
        if (Param(req, "client_id") != pending.ClientId) return OAuthError(res, "Error validating client id.", 101);
        if (Param(req, "redirect_uri") != pending.RedirectUri) return OAuthError(res, "redirect_uri is not the one of the authorisation.", 100);
        // PKCE's S256 check: the verifier's 32-byte digest, encoded to 43 characters without
        // padding, has to equal the challenge stored with the code.
        if (Base64Url(Sha256(Param(req, "code_verifier"))) != pending.Challenge) return OAuthError(res, "Invalid code verifier.", 100);
        const std::string token = "EAAF" + RandomText(24);
        _facebookTokens[token] = FacebookToken{pending.UserId, pending.Name, pending.ClientId, Now() + TOKEN_LIFETIME, true};
        SendJson(res, {{"access_token", token}, {"token_type", "bearer"}, {"expires_in", TOKEN_LIFETIME}});
    };
    http.Get("/oauth/access_token", exchange);
    http.Post("/oauth/access_token", exchange);

    http.Get("/debug_token", [this](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(_mutex);
        ++_debugTokenRequests;
        // The caller identifies itself as the app, with id and secret joined by "|", not with a
        // user's token.
        if (Param(req, "access_token") != _appId + "|" + _appSecret) return OAuthError(res, "Invalid OAuth access token signature.", 190);
        const auto it = _facebookTokens.find(Param(req, "input_token"));
        if (it == _facebookTokens.end()) {
            // An unknown token is still a successful lookup: status 200 with is_valid false,
            // unlike the 400 for a wrong app credential.
            return SendJson(res, {{"data", {{"error", {{"code", 190}, {"message", "Invalid OAuth access token."}}}, {"is_valid", false}, {"scopes", Json::array()}}}});
        }
        // is_valid tells only whether the token was withdrawn: expiry is left to the caller to judge.
        const FacebookToken& t = it->second;
        SendJson(res, {{"data",
                        {{"app_id", t.AppId},
                         {"type", "USER"},
                         {"application", "Fake"},
                         {"expires_at", t.ExpiresAt},
                         {"is_valid", t.Valid},
                         {"scopes", {"public_profile"}},
                         {"user_id", t.UserId}}}});
    });

    http.Get("/me", [this](const httplib::Request& req, httplib::Response& res) {
        std::string token = Param(req, "access_token");
        const std::string authorization = req.get_header_value("Authorization");
        // The query parameter wins over the header; 7 is the length of "Bearer " with its space.
        if (token.empty() && authorization.rfind("Bearer ", 0) == 0) token = authorization.substr(7);
        std::lock_guard lock(_mutex);
        const auto it = _facebookTokens.find(token);
        // Unlike /debug_token, expiry is enforced here, and a token is already refused in the very
        // second it expires.
        if (it == _facebookTokens.end() || !it->second.Valid || it->second.ExpiresAt <= Now()) {
            return OAuthError(res, "Invalid OAuth access token.", 190);
        }
        Json me = {{"id", it->second.UserId}};
        // A substring search, so "id,name" matches; the id is sent whatever the fields ask for.
        if (Param(req, "fields").find("name") != std::string::npos) me["name"] = it->second.Name;
        SendJson(res, me);
    });
}

}  // namespace tilvo::test
