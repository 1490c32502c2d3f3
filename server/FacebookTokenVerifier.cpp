/*
 * Asks the Graph API about a user's access token and turns the answer into a verified identity or
 * a refusal with its reason. The token inspection decides; only after it has passed is the profile
 * asked for a name, and a missing name does not refuse the sign-in. Fields are tested for presence
 * and type before they are used.
 */
#include "server/FacebookTokenVerifier.h"

#include "engine/core/PercentEncoding.h"

#include <nlohmann/json.hpp>
#include <openssl/hmac.h>

#include <cctype>

namespace tilvo::server {

namespace {
using nlohmann::json;

VerifiedIdentity Refused(std::string why) { return VerifiedIdentity{false, std::move(why), {}, {}}; }


// What Graph calls with a user's token carry when the app demands proof that its server makes them.
std::string AppSecretProof(const std::string& accessToken, const std::string& appSecret) {
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // The app secret is the key and the token the message, so a proof fits this one token.
    HMAC(EVP_sha256(), appSecret.data(), static_cast<int>(appSecret.size()), reinterpret_cast<const unsigned char*>(accessToken.data()),
         accessToken.size(), mac, &length);
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < length; ++i) {
        out += hex[mac[i] >> 4];
        out += hex[mac[i] & 15];
    }
    return out;
}

// Graph ids arrive as strings, but a number is the same id.
std::string IdText(const json& data, const char* key) {
    // A missing key or another type gives empty text. Verify has refused an empty user id before,
    // so a missing one cannot match it.
    if (!data.contains(key)) return "";
    const json& v = data[key];
    if (v.is_string()) return v.get<std::string>();
    if (v.is_number_unsigned()) return std::to_string(v.get<uint64_t>());
    return "";
}
}  // namespace

FacebookTokenVerifier::FacebookTokenVerifier(const std::string& graphUrl, std::string appId, std::string appSecret)
    : _graph(graphUrl), _graphUrl(graphUrl), _appId(std::move(appId)), _appSecret(std::move(appSecret)) {
    while (!_graphUrl.empty() && _graphUrl.back() == '/') _graphUrl.pop_back();
}

VerifiedIdentity FacebookTokenVerifier::Verify(const std::string& accessToken, const std::string& userId, int64_t now) const {
    if (accessToken.empty() || userId.empty()) return Refused("no token or user id");
    // The app identifies itself with its id and secret joined by "|". Encoding keeps a character
    // such as "&" in a token from ending its parameter.
    const auto answer = _graph.Get("/debug_token?input_token=" + engine::PercentEncode(accessToken) + "&access_token=" + engine::PercentEncode(_appId + "|" + _appSecret));
    if (!answer) return Refused("token inspection did not answer");
    if (answer->Status != 200) return Refused("token inspection answered HTTP " + std::to_string(answer->Status));
    // Unreadable text does not throw; it gives a discarded value, which fails the object test.
    const auto doc = json::parse(answer->Body, nullptr, false);
    if (!doc.is_object() || !doc.contains("data") || !doc["data"].is_object()) return Refused("token inspection answer is unreadable");
    const json& data = doc["data"];
    // Compared with the boolean itself, so the text "true" or the number 1 does not pass.
    if (!data.contains("is_valid") || data["is_valid"] != true) return Refused("token is not valid");
    if (IdText(data, "app_id") != _appId) return Refused("token is for another app");
    // A user token always expires; 0 ("never") is not what a sign-in hands out.
    if (!data.contains("expires_at") || !data["expires_at"].is_number() || data["expires_at"].get<double>() <= static_cast<double>(now)) {
        return Refused("token expired");
    }
    // Without this test a valid token of one user would do for the id of another.
    if (IdText(data, "user_id") != userId) return Refused("token is for another user");

    // The name the profile has, rather than one the device could choose; none if Graph does not say.
    std::string name;
    const auto me = _graph.Get("/me?fields=name&access_token=" + engine::PercentEncode(accessToken) + "&appsecret_proof=" + AppSecretProof(accessToken, _appSecret));
    if (me && me->Status == 200) {
        const auto profile = json::parse(me->Body, nullptr, false);
        // The name counts only if the profile carries the verified id.
        if (profile.is_object() && profile.contains("name") && profile["name"].is_string() && IdText(profile, "id") == userId) name = profile["name"];
    }
    return VerifiedIdentity{true, "", name, _graphUrl + "/" + engine::PercentEncode(userId) + "/picture?type=normal"};
}

}  // namespace tilvo::server
