#include "server/handlers/LinkHandler.h"

#include "server/Reply.h"
#include "server/RequestReader.h"

#include "engine/core/Log.h"

namespace tilvo::server {

namespace {
constexpr size_t MAX_ID = 128;
constexpr size_t MAX_TOKEN = 8192;
constexpr size_t MAX_NAME = 1024;        // read; what is kept is shorter
constexpr size_t SHOWN_NAME_BYTES = 64;  // what a leaderboard row has room for
constexpr size_t MAX_URL = 2048;

// A name for leaderboard rows: control characters dropped, cut at a character boundary.
std::string DisplayName(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) continue;
        out += c;
    }
    if (out.size() > SHOWN_NAME_BYTES) {
        size_t cut = SHOWN_NAME_BYTES;
        while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;  // not inside a UTF-8 sequence
        out.resize(cut);
    }
    return out;
}

enum class Provider { Facebook, Google, Apple };

struct Path {
    const char* Name;        // the provider as storage and the log name it
    const char* TokenField;  // where the request carries the proof
    const char* ExistsCode;
};

Path Describe(Provider p) {
    switch (p) {
        case Provider::Facebook: return {"facebook", "tokenString", "FBLINK-EEXISTS"};
        case Provider::Google: return {"google", "idToken", "GLINK-EEXISTS"};
        case Provider::Apple: return {"apple", "idToken", "ALINK-EEXISTS"};
    }
    return {"", "", ""};
}

bool Available(const ServiceContext& ctx, Provider p) {
    switch (p) {
        case Provider::Facebook: return ctx.Identities->Facebook() != nullptr;
        case Provider::Google: return ctx.Identities->Google() != nullptr;
        case Provider::Apple: return ctx.Identities->Apple() != nullptr;
    }
    return false;
}

VerifiedIdentity Check(const ServiceContext& ctx, Provider p, const std::string& token, const std::string& userId, int64_t now) {
    switch (p) {
        case Provider::Facebook: return ctx.Identities->Facebook()->Verify(token, userId, now);
        case Provider::Google: return ctx.Identities->Google()->Verify(token, userId, now);
        case Provider::Apple: return ctx.Identities->Apple()->Verify(token, userId, now);
    }
    return {};
}

void Link(const ServiceContext& ctx, Provider provider, const Request& req, Response& res) {
    const Path path = Describe(provider);
    if (!Available(ctx, provider)) return Reply::Fail(res, "LINK-UNAVAILABLE", "linking this kind of account is not set up on this server");

    RequestReader body(req.body);
    const std::string localId = body.String("localId", MAX_ID);
    body.String("version", MAX_ID, false);
    body.String("platform", MAX_ID, false);
    const std::string authToken = body.String("authToken", MAX_ID);
    const std::string userId = body.String("userId", MAX_ID);
    const std::string token = body.String(path.TokenField, MAX_TOKEN);
    if (provider == Provider::Apple) body.String("authCode", MAX_TOKEN, false);  // the token alone proves the sign-in
    const std::string fullName = body.String("fullName", MAX_NAME, false);
    if (provider != Provider::Apple) body.String("pictureUrl", MAX_URL, false);  // the provider's own word is taken instead
    const bool merge = body.Bool("merge", false);
    if (!body.Ok()) return Reply::Fail(res, body.Code(), body.Message());
    const auto account = ctx.Authenticate(localId, authToken, res);
    if (!account) return;

    const int64_t now = ServiceContext::NowSeconds();
    const VerifiedIdentity identity = Check(ctx, provider, token, userId, now);
    if (!identity.Verified) {
        engine::Log::Warning("LINK {0} for account {1} refused: {2}", path.Name, *account, identity.Refusal);
        return Reply::Fail(res, "LINK-EINVALID", "the sign-in could not be verified");
    }
    const std::string name = DisplayName(identity.Name.empty() ? fullName : identity.Name);
    const Account owner = ctx.Store.BindIdentity(*account, IdentityLink{path.Name, userId, name, identity.PictureUrl, now});
    if (owner.Id != *account && !merge) return Reply::Fail(res, path.ExistsCode, "this identity is linked to another account");
    if (!merge) {
        engine::Log::Info("LINK {0} linked to account {1}", path.Name, *account);
        return Reply::Ok(res);
    }
    // The switch: the device takes over the identity's account with a credential of its own.
    // Asked when the identity has become this account's meanwhile, it gets a credential for
    // its own account, so it never adopts an empty password.
    engine::Log::Info("LINK {0} switches account {1} to account {2}", path.Name, *account, owner.Id);
    Json reply = Reply::Success();
    reply["merged"] = owner.Id != *account;
    reply["localId"] = owner.LocalId;
    reply["password"] = ctx.IssuePassword(owner.Id);
    reply["saveData"] = "";  // the device signs in next and gets on with the account's save from there
    Reply::Send(res, reply);
}
}  // namespace

void LinkHandler::Facebook(const ServiceContext& ctx, const Request& req, Response& res) { Link(ctx, Provider::Facebook, req, res); }
void LinkHandler::Google(const ServiceContext& ctx, const Request& req, Response& res) { Link(ctx, Provider::Google, req, res); }
void LinkHandler::Apple(const ServiceContext& ctx, const Request& req, Response& res) { Link(ctx, Provider::Apple, req, res); }

}  // namespace tilvo::server
