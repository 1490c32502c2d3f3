#include "server/ServiceContext.h"

#include "server/Crypto.h"
#include "server/Reply.h"
#include "server/RequestReader.h"

#include <chrono>

namespace tilvo::server {

namespace {
constexpr size_t TOKEN_BYTES = 32;
constexpr size_t MAX_TOKEN_LENGTH = 128;
}  // namespace

int64_t ServiceContext::NowSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

std::optional<int64_t> ServiceContext::Authenticate(const std::string& localId, const std::string& token, httplib::Response& res) const {
    if (!IsValidLocalId(localId) || token.empty() || token.size() > MAX_TOKEN_LENGTH) {
        Reply::Fail(res, "AUTH-EINVALID", "token not accepted");
        return std::nullopt;
    }
    auto account = Store.TokenAccount(localId, Crypto::Sha256Hex(token), NowSeconds());
    if (!account) Reply::Fail(res, "AUTH-EINVALID", "token not accepted");
    return account;
}

std::string ServiceContext::IssueToken(int64_t accountId) const {
    std::string token = Crypto::RandomBase64Url(TOKEN_BYTES);
    const int64_t now = NowSeconds();
    Store.AddToken(accountId, Crypto::Sha256Hex(token), now + Config.TokenLifetimeSeconds, now);
    return token;
}

}  // namespace tilvo::server
