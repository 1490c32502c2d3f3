/*
 * Splits a token at its dots, decodes the three parts and puts them through a chain of checks that
 * stops at the first failure with a reason. The header names the key, which comes from the key
 * cache and may cost a fetch there. The claims are decoded early but not consulted until the
 * signature holds. Issuer, audience, times and subject follow, and then name and picture are
 * copied into the result.
 */
#include "server/IdTokenVerifier.h"

#include "server/Base64Url.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace tilvo::server {

namespace {
using nlohmann::json;

VerifiedIdentity Refused(std::string why) { return VerifiedIdentity{false, std::move(why), {}, {}}; }

// OpenSSL answers 1 for a match, 0 for a mismatch and may answer a negative value for other
// errors, so the results are compared with 1 instead of being tested as true.
bool SignatureMatches(EVP_PKEY* key, const std::string& signedPart, const std::string& signature) {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    // PKCS #1 v1.5 with SHA-256: RS256 and nothing else.
    const bool ok = ctx && EVP_DigestVerifyInit(ctx, nullptr, EVP_sha256(), nullptr, key) == 1 &&
                    EVP_DigestVerify(ctx, reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                                     reinterpret_cast<const unsigned char*>(signedPart.data()), signedPart.size()) == 1;
    EVP_MD_CTX_free(ctx);
    return ok;
}

std::optional<json> JsonPart(const std::string& part) {
    const auto text = Base64Url::Decode(part);
    if (!text) return std::nullopt;
    auto doc = json::parse(*text, nullptr, false);
    if (!doc.is_object()) return std::nullopt;
    return doc;
}

std::string Text(const json& doc, const char* key) { return doc.contains(key) && doc[key].is_string() ? doc[key].get<std::string>() : std::string(); }
}  // namespace

IdTokenVerifier::IdTokenVerifier(const std::string& jwksUrl, std::vector<std::string> issuers, std::string audience)
    : _keys(jwksUrl), _issuers(std::move(issuers)), _audience(std::move(audience)) {}

VerifiedIdentity IdTokenVerifier::Verify(const std::string& token, const std::string& subject, int64_t now) {
    const size_t firstDot = token.find('.');
    // For "a.b.c" the dots are at 1 and 3: header "a", claims "b", signature "c", signed text
    // "a.b". Without a first dot npos carries over and the token is refused.
    const size_t secondDot = firstDot == std::string::npos ? firstDot : token.find('.', firstDot + 1);
    if (secondDot == std::string::npos || token.find('.', secondDot + 1) != std::string::npos) return Refused("not a signed token");
    const auto header = JsonPart(token.substr(0, firstDot));
    const auto claims = JsonPart(token.substr(firstDot + 1, secondDot - firstDot - 1));
    const auto signature = Base64Url::Decode(token.substr(secondDot + 1));
    if (!header || !claims || !signature) return Refused("token parts are not base64url JSON");
    // The algorithm is ours to require, never the token's to choose ("none", HS256 keyed with the public key).
    if (!header->contains("alg") || (*header)["alg"] != "RS256") return Refused("algorithm is not RS256");
    const std::string kid = Text(*header, "kid");
    if (kid.empty()) return Refused("no key id");
    const auto key = _keys.Find(kid, now);
    if (!key) return Refused("no published key has its key id");  // the id itself is the sender's text: not logged
    // The signature covers the encoded text up to the second dot, not the decoded JSON.
    if (!SignatureMatches(key.get(), token.substr(0, secondDot), *signature)) return Refused("signature does not match");

    if (std::find(_issuers.begin(), _issuers.end(), Text(*claims, "iss")) == _issuers.end()) return Refused("issuer not accepted");
    const json& aud = claims->contains("aud") ? (*claims)["aud"] : json();
    const bool forUs = aud.is_string() ? aud == _audience
                                       : aud.is_array() && std::any_of(aud.begin(), aud.end(), [&](const json& a) { return a == _audience; });
    if (!forUs) return Refused("audience is another client");
    if (!claims->contains("exp") || !(*claims)["exp"].is_number()) return Refused("no expiry");
    // With the leeway, an exp of 1000 passes up to now = 1060 and is refused at 1061; an nbf of
    // 1000 passes from 940 on.
    if ((*claims)["exp"].get<double>() + LEEWAY_SECONDS < static_cast<double>(now)) return Refused("expired");
    if (claims->contains("nbf") && (!(*claims)["nbf"].is_number() || (*claims)["nbf"].get<double>() - LEEWAY_SECONDS > static_cast<double>(now))) {
        return Refused("not valid yet");
    }
    // Text gives an empty string for a missing sub, so an empty subject has to be refused first or
    // the two would match.
    if (subject.empty() || Text(*claims, "sub") != subject) return Refused("subject is not the user id sent");
    return VerifiedIdentity{true, "", Text(*claims, "name"), Text(*claims, "picture")};
}

}  // namespace tilvo::server
