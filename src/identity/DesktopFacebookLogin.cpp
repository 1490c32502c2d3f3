/*
 * Signs a player in through the system browser, one Flow at a time, driven by Tick.
 * LogInWithReadPermissions opens the page and stores the Flow; Tick polls the loopback redirect,
 * checks the answer and calls Exchange, which trades the code for a token; FetchUserId then asks
 * whose token it is, and EndLogin closes the Flow and runs the caller's callback. That callback
 * carries no outcome, so callers read it from IsLoggedIn, and failures of a started sign-in
 * therefore clear `_token`. Init has to be followed by a Tick before a login can start.
 */
#include "identity/DesktopFacebookLogin.h"

#include "engine/core/Credentials.h"
#include "engine/core/JsonDepth.h"
#include "engine/core/Log.h"
#include "engine/core/PercentEncoding.h"
#include "engine/core/Platform.h"
#include "engine/core/Services.h"
#include "engine/net/WebClient.h"
#include "identity/IdentitySettings.h"
#include "identity/LoopbackRedirect.h"
#include "persistence/SaveManager.h"
#include "persistence/SocialData.h"

#include <nlohmann/json.hpp>
#include <openssl/crypto.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace tilvo {

using engine::Log;

namespace {
// Collects bytes in `bits` and takes 6 bits off the top for each character. Old bits that shift
// out of the 32 have already been written, so the overflow is harmless. 32 bytes are 256 bits: 42
// full characters and 4 bits over.
std::string Base64Url(const unsigned char* bytes, std::size_t size) {
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string out;
    std::uint32_t bits = 0;
    int count = 0;
    for (std::size_t i = 0; i < size; ++i) {
        bits = (bits << 8) | bytes[i];
        count += 8;
        while (count >= 6) {
            count -= 6;
            out += alphabet[(bits >> count) & 0x3F];
        }
    }
    // The leftover bits are filled with zeros on the right: the single byte 0xFF gives index 63,
    // then binary 11 becomes 110000, index 48, so the result is "_w".
    if (count > 0) out += alphabet[(bits << (6 - count)) & 0x3F];
    return out;  // no padding, as PKCE and `state` want
}

// 32 random bytes as 43 URL-safe characters; empty if the generator fails.
std::string RandomToken() {
    std::array<unsigned char, 32> bytes{};
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) return "";
    return Base64Url(bytes.data(), bytes.size());
}

// The hash is taken over the verifier's text, not over the random bytes behind it, because the
// token endpoint repeats it on the text it is sent.
std::string S256(const std::string& verifier) {
    std::array<unsigned char, SHA256_DIGEST_LENGTH> digest{};
    SHA256(reinterpret_cast<const unsigned char*>(verifier.data()), verifier.size(), digest.data());
    return Base64Url(digest.data(), digest.size());
}


// The sizes are compared first because CRYPTO_memcmp reads the same count from both. Its time does
// not depend on where the bytes differ. Two empty strings do not match, so an answer without a
// state is refused.
bool SameSecret(const std::string& a, const std::string& b) {
    return a.size() == b.size() && !a.empty() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

// A missing key reads the same as an empty value; Tick treats both as absent.
std::string Value(const LoopbackRedirect::Answer& answer, const std::string& key) {
    const auto it = answer.find(key);
    return it == answer.end() ? "" : it->second;
}

// May be null; the pointer belongs to the save data, so it is fetched anew for each use rather
// than kept.
SocialData* Social() { return SaveManager::Current().GetRemoteData().Social.get(); }

// Every request of the sign-in is an API call: the client's deadline, reply cap and own-origin
// redirects. False when the process has no web requests; `onDone` then never runs.
bool Send(engine::WebRequestOptions options, engine::WebCallback onDone) {
    return engine::WebClient::Send(engine::WebClient::Kind::Api, std::move(options), std::move(onDone)) != nullptr;
}
}  // namespace

struct DesktopFacebookLogin::Flow {
    int id = 0;  // replies of an earlier, replaced sign-in do not count for this one
    std::unique_ptr<LoopbackRedirect> redirect;
    std::string state;
    std::string verifier;  // the PKCE code verifier: a credential
    // Covers the whole sign-in, requests included; ActivateApp can only bring it nearer.
    engine::Ticks deadline = 0;
    bool left = false;      // the game went to the back since the browser was opened
    bool returned = false;  // ... and the player came back to it before the answer
    std::function<void()> onResult;
    bool exchanging = false;  // the answer has come; the requests are under way
};

// Defined here, where Flow is a complete type: the header only declares it, and the unique_ptr
// needs the full type to destroy it.
DesktopFacebookLogin::DesktopFacebookLogin() = default;
DesktopFacebookLogin::~DesktopFacebookLogin() = default;

// An expired token may stay in `_token`, but from that moment it counts as signed out.
bool DesktopFacebookLogin::IsLoggedIn() const {
    return _token && !_token->TokenString.empty() && _token->ExpirationTime > engine::Clock::UtcNowTicks();
}

// Points into `_token`, so it holds only until the token is replaced or cleared; copy what must
// last longer.
const FacebookLogin::AccessToken* DesktopFacebookLogin::CurrentAccessToken() const { return IsLoggedIn() ? &*_token : nullptr; }

// Only stores the work; Tick runs it. A second Init before that Tick replaces the first, whose
// callback then does not run.
void DesktopFacebookLogin::Init(std::function<void()> onInitComplete, std::function<void(bool)>) {
    _pendingInit = [this, done = std::move(onInitComplete)] {
        // Without an app id there is no Facebook app to sign in to: the library stays uninitialised.
        if (IdentitySettings::Current().FacebookAppId.empty()) {
            Log::Warning("FB No Facebook app id in this build; Facebook sign-in is off");
        } else {
            _initialized = true;
            LoadToken();
        }
        // Runs with or without an app id, so the caller has to ask IsInitialized how it went.
        if (done) done();
    };
}

void DesktopFacebookLogin::DeactivateApp() {
    if (_flow) _flow->left = true;
}

// Does nothing unless the game was left during this sign-in, since activation also happens without
// a browser trip, and nothing once the answer is in. With 4 minutes left the deadline moves to 15
// seconds from now; with 10 seconds left it stays. Going back and forth therefore cannot extend
// it.
void DesktopFacebookLogin::ActivateApp() {
    if (!_flow || _flow->exchanging || !_flow->left) return;
    _flow->deadline = std::min(_flow->deadline, engine::Clock::UtcNowTicks() + RETURN_TIME_LIMIT);
    _flow->returned = true;
}

// An expired token is left in the save but not loaded. The save holds no list of permissions, so a
// restored token counts as granting public_profile.
void DesktopFacebookLogin::LoadToken() {
    const SocialData* social = Social();
    if (!social || social->FBToken.empty()) return;
    if (social->FBTokenExpiry <= engine::Clock::UtcNowTicks()) {
        Log::Info("FB The kept access token has expired; signed out");
        return;
    }
    _token = AccessToken{social->FBUserId, social->FBToken, social->FBTokenExpiry, {"public_profile"}};
}

void DesktopFacebookLogin::KeepToken() {
    SocialData* social = Social();
    if (!social || !_token) return;
    social->FBUserId = _token->UserId;
    social->FBToken = _token->TokenString;
    social->FBTokenExpiry = _token->ExpirationTime;
    SaveManager::Current().SaveRemoteData(SaveManager::SAVE_NAME);
}

// `onResult` may run before this returns, when the login is already covered or cannot start;
// otherwise it runs from EndLogin in a later step.
void DesktopFacebookLogin::LogInWithReadPermissions(std::vector<std::string> permissions, std::function<void()> onResult) {
    // The replaced login's callback is dropped without being run, and replies still on their way
    // to it fail the id check.
    _flow.reset();  // a new login replaces one the player left unfinished in the browser
    // With an empty list of permissions, being logged in is enough.
    const bool covered = IsLoggedIn() && std::all_of(permissions.begin(), permissions.end(), [&](const std::string& p) {
                             return std::find(_token->Permissions.begin(), _token->Permissions.end(), p) != _token->Permissions.end();
                         });
    if (covered || !_initialized || !engine::Services::Get<engine::WebRequests>()) {
        if (!covered) Log::Warning("FB Cannot sign in: {0}", _initialized ? "no network in this process" : "not initialised");
        if (onResult) onResult();
        return;
    }
    auto flow = std::make_unique<Flow>();
    flow->id = ++_flows;
    flow->redirect = std::make_unique<LoopbackRedirect>();
    flow->state = RandomToken();
    flow->verifier = RandomToken();
    flow->deadline = engine::Clock::UtcNowTicks() + LOGIN_TIME_LIMIT;
    flow->onResult = std::move(onResult);
    // The redirect has to be started before its address goes into the URL below. The token is
    // cleared on failure so that the caller's IsLoggedIn reads false.
    if (flow->state.empty() || flow->verifier.empty() || !flow->redirect->Start()) {
        Log::Error("FB Cannot sign in: no loopback port or no random numbers for the browser sign-in");
        _token.reset();
        if (flow->onResult) flow->onResult();
        return;
    }
    std::string scope;
    // Joined by commas with none in front: two permissions a and b become "a,b".
    for (const std::string& p : permissions) scope += (scope.empty() ? "" : ",") + p;
    const IdentitySettings& settings = IdentitySettings::Current();
    // Only the challenge travels through the browser; the verifier stays in the Flow until
    // Exchange sends it. The state has to come back unchanged.
    const std::string url = settings.FacebookAuthUrl + "?client_id=" + engine::PercentEncode(settings.FacebookAppId) +
                            "&redirect_uri=" + engine::PercentEncode(flow->redirect->RedirectUri()) + "&response_type=code" +
                            "&scope=" + engine::PercentEncode(scope) + "&state=" + engine::PercentEncode(flow->state) +
                            "&code_challenge=" + engine::PercentEncode(S256(flow->verifier)) + "&code_challenge_method=S256";
    Log::InfoText("FB Opening the Facebook sign-in page in the browser; the answer comes back to " + flow->redirect->RedirectUri());
    // Stored before the browser opens, so that a DeactivateApp caused by the browser taking the
    // focus finds the Flow.
    _flow = std::move(flow);
    engine::Platform::OpenUrl(url);
}

void DesktopFacebookLogin::Tick() {
    // Emptied before it runs, so the work happens once and its callback may call Init again.
    if (auto init = std::exchange(_pendingInit, nullptr)) init();
    if (!_flow) return;
    if (_flow->exchanging) {
        // The token and Graph requests each have their deadline; the sign-in as a whole has its own.
        if (engine::Clock::UtcNowTicks() > _flow->deadline) EndLogin("the sign-in took longer than its time limit");
        return;
    }
    // Looked at before the deadline, so an answer that is already waiting still counts in the
    // frame where time runs out.
    if (auto answer = _flow->redirect->Take()) {
        _flow->redirect->Stop();
        const std::string error = Value(*answer, "error");
        // The state is compared before the error or the code is used, because only a match ties
        // the answer to this sign-in.
        if (!SameSecret(Value(*answer, "state"), _flow->state)) {
            EndLogin("the answer's state is not this sign-in's");
        } else if (!error.empty()) {
            EndLogin("the provider answered " + engine::ReplyForLog(error));
        } else if (Value(*answer, "code").empty()) {
            EndLogin("the answer has no code");
        } else {
            // Set before the call: Exchange may fail at once and end the login, after which
            // `_flow` is null.
            _flow->exchanging = true;
            Exchange(Value(*answer, "code"));
        }
    } else if (engine::Clock::UtcNowTicks() > _flow->deadline) {
        EndLogin(_flow->returned ? "the player came back to the game with no answer from the browser" : "no answer from the browser in time");
    }
}

// OAuth wants the same redirect address here as in the authorisation URL, and the verifier whose
// hash was sent there.
void DesktopFacebookLogin::Exchange(const std::string& code) {
    const IdentitySettings& settings = IdentitySettings::Current();
    const std::string body = "grant_type=authorization_code&client_id=" + engine::PercentEncode(settings.FacebookAppId) +
                             "&redirect_uri=" + engine::PercentEncode(_flow->redirect->RedirectUri()) + "&code=" + engine::PercentEncode(code) +
                             "&code_verifier=" + engine::PercentEncode(_flow->verifier);
    Log::InfoText("FB Exchanging the code at " + settings.FacebookTokenUrl);
    // The handle yields null once this object is gone, and the id tells sign-ins apart: if login 1
    // is replaced by login 2, a late reply to the first carries id 1, finds 2 and is dropped.
    // After a timeout there is no Flow, and the reply is dropped too.
    const engine::Handle<DesktopFacebookLogin> self(this, _life);
    engine::WebRequestOptions options;
    options.Method = engine::WebMethod::Post;
    options.Url = settings.FacebookTokenUrl;
    options.Body = body;
    options.Headers = {{"Content-Type", "application/x-www-form-urlencoded"}, {"Accept", "application/json"}};
    const bool sent = Send(std::move(options), [self, id = _flow->id](const engine::WebRequest& request) {
        DesktopFacebookLogin* login = self.Get();
        if (!login || !login->_flow || login->_flow->id != id) return;
        if (!request.Succeeded()) {
            login->EndLogin("the token endpoint failed: " + engine::MaskCredentials(request.Error()));
            return;
        }
        const auto reply = engine::ParseJsonDocument(request.Text());
        // The type is tested before the value is read, since nlohmann's get throws on a value of
        // another type.
        if (!reply.is_object() || !reply.contains("access_token") || !reply["access_token"].is_string() ||
            reply["access_token"].get<std::string>().empty()) {
            login->EndLogin("the token endpoint's reply holds no access token");
            return;
        }
        // A reply of 3600 gives one hour. A missing, zero, negative or non-integer lifetime keeps
        // the default, and the ten-year cap bounds the number before it is multiplied into ticks.
        engine::Ticks lifetime = DEFAULT_TOKEN_LIFETIME;
        if (reply.contains("expires_in") && reply["expires_in"].is_number_integer() && reply["expires_in"].get<std::int64_t>() > 0)
            lifetime = std::min<std::int64_t>(reply["expires_in"].get<std::int64_t>(), 10LL * 365 * 24 * 3600) * engine::TicksPerSecond;
        login->FetchUserId(reply["access_token"].get<std::string>(), engine::Clock::UtcNowTicks() + lifetime);
    });
    // The callback does not run when nothing was sent, so the login has to be ended here.
    if (!sent) EndLogin("no network in this process");
}

// The new token travels in the callback and reaches `_token` only with a user id, so a sign-in
// that fails here leaves no half-filled token.
void DesktopFacebookLogin::FetchUserId(std::string accessToken, engine::Ticks expiry) {
    const engine::Handle<DesktopFacebookLogin> self(this, _life);
    engine::WebRequestOptions options;
    options.Url = IdentitySettings::Current().FacebookGraphUrl + "/me?fields=id";
    options.Headers = {{"Authorization", "Bearer " + accessToken}};
    const bool sent = Send(std::move(options), [self, accessToken, expiry, id = _flow->id](const engine::WebRequest& request) {
        DesktopFacebookLogin* login = self.Get();
        if (!login || !login->_flow || login->_flow->id != id) return;
        if (!request.Succeeded()) {
            login->EndLogin("the Graph API failed: " + engine::MaskCredentials(request.Error()));
            return;
        }
        const auto reply = engine::ParseJsonDocument(request.Text());
        if (!reply.is_object() || !reply.contains("id") || !reply["id"].is_string() || reply["id"].get<std::string>().empty()) {
            login->EndLogin("the Graph API did not name the user");
            return;
        }
        // Order matters: KeepToken saves what `_token` holds, and EndLogin runs the caller's
        // callback, which expects to find the player logged in.
        login->_token = AccessToken{reply["id"].get<std::string>(), accessToken, expiry, {"public_profile"}};
        login->KeepToken();
        login->EndLogin("");
    });
    if (!sent) EndLogin("no network in this process");
}

// A failure also clears a token held from before this sign-in, though not the one in the save.
void DesktopFacebookLogin::EndLogin(const std::string& failure) {
    if (!failure.empty()) {
        Log::WarningText("FB Browser sign-in refused: " + failure);
        _token.reset();
    }
    // Moved out first, so that the callback may start another login: the new Flow goes into
    // `_flow` while the local one keeps the running callback alive.
    std::unique_ptr<Flow> flow = std::move(_flow);
    if (flow && flow->onResult) flow->onResult();
}

// `query` is appended as it stands, so it brings its own path, parameters and encoding. Without a
// network or a login, `onResult` runs before this returns.
void DesktopFacebookLogin::GraphGet(const std::string& query, std::function<void(const GraphResult&)> onResult) {
    const bool online = engine::Services::Get<engine::WebRequests>() != nullptr;
    if (!online || !IsLoggedIn()) {
        if (onResult) onResult(GraphResult{!online ? "no network in this process" : "not logged in", {}});
        return;
    }
    engine::WebRequestOptions options;
    options.Url = IdentitySettings::Current().FacebookGraphUrl + "/" + query;
    options.Headers = {{"Authorization", "Bearer " + _token->TokenString}};
    // Holds no handle to this object, so the result is delivered even after it is gone; the
    // caller's callback must guard itself.
    Send(std::move(options), [onResult = std::move(onResult)](const engine::WebRequest& request) {
        if (!onResult) return;
        GraphResult result;
        const auto reply = request.Succeeded() ? engine::ParseJsonDocument(request.Text()) : nlohmann::json();
        if (!request.Succeeded()) {
            result.Error = engine::MaskCredentials(request.Error());
        } else if (!reply.is_object()) {
            result.Error = "the reply is not a JSON object";
        } else if (reply.contains("error")) {
            // An error object can arrive in a request that itself succeeded, so it is looked for
            // separately.
            const auto& error = reply["error"];
            result.Error = error.is_object() && error.contains("message") && error["message"].is_string()
                               ? error["message"].get<std::string>()
                               : "the Graph API answered an error";
        } else {
            // Strings are passed on without quotes, other values as JSON text: the number 5
            // becomes "5", and a nested object keeps its braces.
            for (const auto& [key, value] : reply.items())
                result.ResultDictionary.emplace_back(key, value.is_string() ? value.get<std::string>() : value.dump());
        }
        onResult(result);
    });
}

}  // namespace tilvo
