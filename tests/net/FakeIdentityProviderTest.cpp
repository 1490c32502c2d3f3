// The fake provider's OAuth flow holds the checks a real one makes, so client tests that pass
// against it have sent what a real provider demands.
#include "FakeIdentityProvider.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <openssl/sha.h>

#include <regex>

using tilvo::test::FakeIdentityProvider;
using nlohmann::json;

namespace {

// Computes the PKCE challenge for a verifier: SHA-256, then Base64 in its URL-safe alphabet
// without padding.
std::string S256(const std::string& verifier) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(verifier.data()), verifier.size(), digest);
    // 32 digest bytes encode to 44 characters, and EVP_EncodeBlock adds a terminating zero, so 64
    // leaves room. Its return value leaves the zero out, so the resize keeps exactly the 44, of
    // which the last is the padding removed next.
    std::string out(64, '\0');
    out.resize(static_cast<size_t>(EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), digest, sizeof digest)));
    while (!out.empty() && out.back() == '=') out.pop_back();
    for (char& c : out) c = c == '+' ? '-' : c == '/' ? '_' : c;
    return out;
}

TEST(FakeIdentityProvider, AuthorisationRedirectsWithCodeAndStateAndTheCodeNeedsItsVerifierOnce) {
    FakeIdentityProvider provider;
    provider.SetFacebookApp("app-1", "secret-1");
    provider.SetSignedInUser("777", "Ada Player");
    // With an empty path the URL ends in the port, so the text after the last colon is the number.
    httplib::Client http("127.0.0.1", std::stoi(provider.Url("").substr(provider.Url("").rfind(':') + 1)));
    const std::string redirect = "http://127.0.0.1:5555/";
    const std::string verifier = "a-verifier-of-enough-length-for-the-test-0123456789";
    auto authorise = [&](const std::string& clientId, const std::string& challenge) {
        // The space and ampersand in the state make the redirect show its escaping: unescaped, the
        // ampersand would split the query. They come back as "s%20t%261".
        httplib::Params params{{"client_id", clientId}, {"redirect_uri", redirect}, {"state", "s t&1"}, {"response_type", "code"},
                               {"code_challenge", challenge}, {"code_challenge_method", "S256"}, {"scope", "public_profile"}};
        auto res = http.Get("/dialog/oauth", params, httplib::Headers{});
        EXPECT_TRUE(res && res->status == 302);
        return provider.LastRedirect();  // httplib's client decodes Location; this is the header as sent
    };
    std::smatch m;
    // An unknown client still gets a 302; the refusal travels in the redirect's query.
    EXPECT_NE(authorise("other-app", S256(verifier)).find("error=invalid_request"), std::string::npos);
    const std::string location = authorise("app-1", S256(verifier));
    // The matches point into location, so it has to be a named string that outlives them.
    ASSERT_TRUE(std::regex_match(location, m, std::regex(R"(http://127\.0\.0\.1:5555/\?code=([A-Za-z0-9_-]+)&state=s%20t%261)"))) << location;
    const std::string code = m[1];

    auto exchange = [&](const std::string& c, const std::string& v) {
        return http.Post("/oauth/access_token", httplib::Params{{"client_id", "app-1"}, {"redirect_uri", redirect}, {"code", c}, {"code_verifier", v}});
    };
    // The failed attempt already spends the code, so the correct verifier after it gets 400 too.
    auto wrong = exchange(code, verifier + "x");
    ASSERT_TRUE(wrong);
    EXPECT_EQ(wrong->status, 400);
    EXPECT_EQ(exchange(code, verifier)->status, 400) << "a code is spent by its first use";

    // The first code is gone, so a fresh authorisation supplies the one for the successful
    // exchange.
    const std::string second = std::regex_replace(authorise("app-1", S256(verifier)), std::regex(R"(.*code=([^&]+)&.*)"), "$1");
    auto ok = exchange(second, verifier);
    ASSERT_TRUE(ok);
    ASSERT_EQ(ok->status, 200) << ok->body;
    const std::string token = json::parse(ok->body)["access_token"];
    const json me = json::parse(http.Get("/me?fields=name", httplib::Headers{{"Authorization", "Bearer " + token}})->body);
    EXPECT_EQ(me["name"], "Ada Player");
    EXPECT_EQ(me["id"], "777");
    // %7C is the escaped bar that joins app id and secret.
    const json inspected = json::parse(http.Get("/debug_token?input_token=" + token + "&access_token=app-1%7Csecret-1")->body)["data"];
    EXPECT_EQ(inspected["is_valid"], true);
    EXPECT_EQ(inspected["app_id"], "app-1");
    EXPECT_EQ(inspected["user_id"], "777");
    EXPECT_EQ(http.Get("/debug_token?input_token=" + token + "&access_token=app-1%7Cwrong")->status, 400);

    provider.DenyAuthorisation(true);
    EXPECT_NE(authorise("app-1", S256(verifier)).find("error=access_denied"), std::string::npos);
}

}  // namespace
