// A minimal Facebook on loopback: the authorisation page redirects at once with a code and the
// caller's state, the token endpoint checks the code, the redirect and the PKCE verifier (S256)
// before it gives a token, and the Graph "/me" answers only that token.
#pragma once

#include "LoopbackServer.h"

#include <openssl/sha.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>

namespace tilvo::testing {

// Plays the provider's half of an authorization-code sign-in. The dialog route files the challenge
// and redirect under a new code, the token route looks that entry up, recomputes the challenge
// with S256 and trades the code for lastToken, and "/me" compares the bearer header with
// lastToken. The handlers share the grants and the last code and token, so each takes _mutex for
// its whole body. Routes are registered before the server starts.
class FakeFacebookProvider {
public:
    static constexpr const char* APP_ID = "tilvo-test-app";
    static constexpr const char* USER_ID = "fb-10001";
    static constexpr const char* USER_NAME = "Ada Lovelace";
    static constexpr int TOKEN_LIFETIME_SECONDS = 3600;

    FakeFacebookProvider() {
        auto& routes = _server.Routes();
        routes.Get("/dialog/oauth", [this](const httplib::Request& q, httplib::Response& r) {
            std::lock_guard lock(_mutex);
            ++authorisations;
            const std::string redirect = q.get_param_value("redirect_uri");
            if (q.get_param_value("client_id") != APP_ID || q.get_param_value("response_type") != "code" ||
                q.get_param_value("code_challenge_method") != "S256" || q.get_param_value("code_challenge").empty() ||
                !redirect.starts_with("http://127.0.0.1:")) {
                r.status = 400;
                return;
            }
            // The number counts refused requests too, so codes stay distinct but may skip: a
            // refused first request and a good second one give "code-2".
            const std::string code = "code-" + std::to_string(authorisations);
            _grants[code] = {q.get_param_value("code_challenge"), redirect};
            lastCode = code;
            r.set_redirect(redirect + "?code=" + code + "&state=" + q.get_param_value("state"));
        });
        routes.Post("/oauth/access_token", [this](const httplib::Request& q, httplib::Response& r) {
            std::lock_guard lock(_mutex);
            ++tokenRequests;
            const auto grant = _grants.find(q.get_param_value("code"));
            // The end() test has to come first, because the later operands dereference the grant.
            if (grant == _grants.end() || q.get_param_value("grant_type") != "authorization_code" ||
                q.get_param_value("client_id") != APP_ID || q.get_param_value("redirect_uri") != grant->second.redirect ||
                S256(q.get_param_value("code_verifier")) != grant->second.challenge) {
                // A refused exchange leaves the grant in place, so the same code can still be
                // redeemed with the right verifier.
                r.status = 400;
                r.set_content(R"({"error":{"message":"invalid grant"}})", "application/json");
                return;
            }
            _grants.erase(grant);  // a code is good once
            // Each exchange replaces the token, so "/me" stops accepting the one before it.
            lastToken = "EAAtoken" + std::to_string(tokenRequests);
            r.set_content(R"({"access_token":")" + lastToken + R"(","token_type":"bearer","expires_in":)" +
                              std::to_string(TOKEN_LIFETIME_SECONDS) + "}",
                          "application/json");
        });
        routes.Get("/me", [this](const httplib::Request& q, httplib::Response& r) {
            std::lock_guard lock(_mutex);
            ++graphRequests;
            // Before the first exchange there is no token to match, so the request is refused
            // whatever its header says. The refusal is told in the JSON body; unlike the token
            // route, no status is set here.
            if (lastToken.empty() || q.get_header_value("Authorization") != "Bearer " + lastToken) {
                r.set_content(R"({"error":{"message":"Invalid OAuth access token.","code":190}})", "application/json");
                return;
            }
            // A substring test: fields=id,name adds the name, fields=id leaves the id alone.
            const bool name = q.get_param_value("fields").find("name") != std::string::npos;
            r.set_content(std::string(R"({"id":")") + USER_ID + "\"" + (name ? std::string(R"(,"name":")") + USER_NAME + "\"" : "") + "}",
                          "application/json");
        });
        _server.Start();
    }

    std::string Url() const { return _server.Url(""); }

    // Base64url of the SHA-256 digest without padding: 32 bytes are 256 bits, which make 43
    // characters.
    static std::string S256(const std::string& verifier) {
        unsigned char digest[SHA256_DIGEST_LENGTH];
        SHA256(reinterpret_cast<const unsigned char*>(verifier.data()), verifier.size(), digest);
        static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
        std::string out;
        unsigned bits = 0;
        int count = 0;
        for (unsigned char c : digest) {
            // Bits already written are not cleared; they shift up and the 0x3F mask drops them.
            // The first byte gives one character and leaves 2 bits for the next round.
            bits = (bits << 8) | c;
            count += 8;
            while (count >= 6) out += alphabet[(bits >> (count -= 6)) & 0x3F];
        }
        // 256 bits are 42 groups of 6 with 4 left over; those are shifted up by 2 to form the last
        // character.
        if (count > 0) out += alphabet[(bits << (6 - count)) & 0x3F];
        return out;
    }

    std::atomic<int> authorisations{0}, tokenRequests{0}, graphRequests{0};
    std::string lastCode, lastToken;  // read once the requests have settled

private:
    struct Grant {
        std::string challenge, redirect;
    };
    engine::test::LoopbackServer _server;
    std::mutex _mutex;
    std::map<std::string, Grant> _grants;
};

}  // namespace tilvo::testing
