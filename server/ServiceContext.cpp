/*
 * Issues and checks the proofs of identity that handlers rely on, and supplies the time they are
 * stamped with. Tokens and passwords are made at random and returned in plain text once, while
 * storage gets only their hashes. A token is looked up by that same hash, first in the token cache
 * and then in storage.
 */
#include "server/ServiceContext.h"

#include "BuildSettings.h"

#include "server/Crypto.h"
#include "server/Reply.h"
#include "server/RequestReader.h"

#include <chrono>
#include <fstream>

namespace tilvo::server {

namespace {
constexpr size_t TOKEN_BYTES = 32;
constexpr size_t MAX_TOKEN_LENGTH = 128;
constexpr size_t SELECTOR_BYTES = 9;   // names the credential, so sign-in checks one hash
constexpr size_t SECRET_BYTES = 18;    // 144 random bits
}  // namespace

namespace {
std::string ClockFile;  // set once at start-up, before any request
}  // namespace

void ServiceContext::UseClockFile(std::string path) { ClockFile = std::move(path); }

int64_t ServiceContext::NowSeconds() {
    int64_t ahead = 0;
    if constexpr (build::DeveloperShortcuts)
        if (!ClockFile.empty()) std::ifstream(ClockFile) >> ahead;
    // With 86400 in the clock file the result is one day ahead. A missing file, or one that does
    // not start with a number, adds 0.
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count() + ahead;
}

std::optional<int64_t> ServiceContext::Authenticate(const std::string& localId, const std::string& token, Response& res) const {
    // Checked before any hashing or lookup. The reply is the same as for an unknown token, so it
    // does not tell which part was wrong.
    if (!IsValidLocalId(localId) || token.empty() || token.size() > MAX_TOKEN_LENGTH) {
        Reply::Fail(res, "AUTH-EINVALID", "token not accepted");
        return std::nullopt;
    }
    const std::string tokenHash = Crypto::Sha256Hex(token);
    const int64_t now = NowSeconds();
    if (auto account = Tokens.Find(localId, tokenHash, now)) return account;
    const auto owner = Store.TokenAccount(localId, tokenHash, now);
    if (!owner) {
        Reply::Fail(res, "AUTH-EINVALID", "token not accepted");
        return std::nullopt;
    }
    // The expiry goes into the cache with the account, since a later hit returns without asking
    // storage.
    Tokens.Remember(localId, tokenHash, owner->AccountId, owner->ExpiresAt);
    return owner->AccountId;
}

std::string ServiceContext::IssueToken(int64_t accountId) const {
    std::string token = Crypto::RandomBase64Url(TOKEN_BYTES);
    const int64_t now = NowSeconds();
    Store.AddToken(accountId, Crypto::Sha256Hex(token), now + Config.TokenLifetimeSeconds, now);
    return token;
}

std::string ServiceContext::IssuePassword(int64_t accountId) const {
    const std::string selector = Crypto::RandomBase64Url(SELECTOR_BYTES);
    // The hash below covers the whole text, selector and dot included, so a check must hash it in
    // the same form.
    const std::string password = selector + "." + Crypto::RandomBase64Url(SECRET_BYTES);
    Store.AddCredential(accountId, selector, Crypto::HashPassword(password), NowSeconds());
    return password;
}

}  // namespace tilvo::server
