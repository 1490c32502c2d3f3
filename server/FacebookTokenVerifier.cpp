#include "server/FacebookTokenVerifier.h"

#include <nlohmann/json.hpp>

#include <cctype>

namespace tilvo::server {

namespace {
using nlohmann::json;

VerifiedIdentity Refused(std::string why) { return VerifiedIdentity{false, std::move(why), {}, {}}; }

std::string QueryValue(const std::string& text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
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

// Graph ids arrive as strings, but a number is the same id.
std::string IdText(const json& data, const char* key) {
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
    const auto answer = _graph.Get("/debug_token?input_token=" + QueryValue(accessToken) + "&access_token=" + QueryValue(_appId + "|" + _appSecret));
    if (!answer) return Refused("token inspection did not answer");
    if (answer->Status != 200) return Refused("token inspection answered HTTP " + std::to_string(answer->Status));
    const auto doc = json::parse(answer->Body, nullptr, false);
    if (!doc.is_object() || !doc.contains("data") || !doc["data"].is_object()) return Refused("token inspection answer is unreadable");
    const json& data = doc["data"];
    if (!data.contains("is_valid") || data["is_valid"] != true) return Refused("token is not valid");
    if (IdText(data, "app_id") != _appId) return Refused("token is for another app");
    // A user token always expires; 0 ("never") is not what a sign-in hands out.
    if (!data.contains("expires_at") || !data["expires_at"].is_number() || data["expires_at"].get<double>() <= static_cast<double>(now)) {
        return Refused("token expired");
    }
    if (IdText(data, "user_id") != userId) return Refused("token is for another user");
    return VerifiedIdentity{true, "", "", _graphUrl + "/" + QueryValue(userId) + "/picture?type=normal"};
}

}  // namespace tilvo::server
