/*
 * Turns guest account requests into calls on the store and writes the replies. Each handler reads
 * its fields into a RequestReader, which gathers errors so that one Ok() test before any store
 * call settles them all. A device goes through the handlers in order: Signup finds or creates the
 * account and issues a password and a token, Signin trades a password for a fresh token, and Save
 * takes such a token as its authToken.
 */
#include "server/handlers/AccountHandler.h"

#include "server/Crypto.h"
#include "server/Reply.h"
#include "server/RequestReader.h"

#include <openssl/rand.h>

namespace tilvo::server {

namespace {
constexpr size_t MAX_ID = 128;
constexpr size_t MAX_ENVIRONMENT = 16 * 1024;
constexpr size_t MAX_PASSWORD = 128;
constexpr size_t SECRET_BYTES = 18;    // as many random bits as an issued password's secret

// Fields every request record carries; read for their types only.
void ReadCommon(RequestReader& body) {
    body.String("version", MAX_ID, false);
    body.String("platform", MAX_ID, false);
}

// Guest accounts are named "guest" and five digits; the game shows the player's own guest row
// as "YOU". Accounts made before keep the names they were given.
std::string RandomGuestName() {
    // The four bytes form one 32-bit number, highest byte first, and its last five decimal digits
    // are kept with leading zeros. Bytes 00 01 86 A5 make 100005, which gives 5 and the name
    // "guest00005". Names can repeat, so an account is told apart by its id and never by its name
    // here.
    unsigned char raw[4];
    RAND_bytes(raw, sizeof raw);
    const uint32_t n = (uint32_t(raw[0]) << 24 | uint32_t(raw[1]) << 16 | uint32_t(raw[2]) << 8 | raw[3]) % 100000;
    char digits[8];
    std::snprintf(digits, sizeof digits, "%05u", n);
    return std::string("guest") + digits;
}

// Hashed once, on the first call, and shared by later ones; C++ guards the setup of a static local
// against concurrent callers. The text hashed is random and kept nowhere.
const std::string& DummyHash() {
    // Checked against when the account or credential is unknown, so a miss costs what a hit costs.
    static const std::string hash = Crypto::HashPassword(Crypto::RandomBase64Url(SECRET_BYTES));
    return hash;
}
}  // namespace

void AccountHandler::Signup(const ServiceContext& ctx, const Request& req, Response& res) {
    // Asked before the body is parsed, so an address over its limit costs no parsing.
    if (!ctx.SignupLimiter.Allow(req.remote_addr)) return Reply::Fail(res, "RATE-ELIMIT", "too many sign-ups; try again later");
    RequestReader body(req.body);
    const std::string localId = body.String("localId", MAX_ID);
    ReadCommon(body);
    body.String("authToken", MAX_PASSWORD, false);
    const std::string environment = body.JsonText("environment", MAX_ENVIRONMENT);
    // Tested only when the fields read well, so this error does not stand in for an earlier one.
    if (body.Ok() && !IsValidLocalId(localId)) body.Fail("REQ-EFIELD", "localId is not a valid id");
    if (!body.Ok()) return Reply::Fail(res, body.Code(), body.Message());

    const int64_t now = ServiceContext::NowSeconds();
    bool created = false;
    Account account;
    // A known local id is no error: the account keeps its name and gets a new password and token
    // like a new one. CreateAccount reports through `created` whether it made the account, and
    // "existing" in the reply follows that report.
    if (auto found = ctx.Store.FindAccount(localId)) {
        account = *found;
        ctx.Store.UpdateEnvironment(account.Id, environment, now);
    } else {
        account = ctx.Store.CreateAccount(localId, RandomGuestName(), environment, now, created);
    }
    Json reply = Reply::Success();
    reply["password"] = ctx.IssuePassword(account.Id);
    reply["token"] = ctx.IssueToken(account.Id);
    reply["name"] = account.Name;
    reply["existing"] = !created;
    reply["saveData"] = "";  // never handed out: knowing a local id must not reveal the save
    Reply::Send(res, reply);
}

void AccountHandler::Signin(const ServiceContext& ctx, const Request& req, Response& res) {
    RequestReader body(req.body);
    const std::string localId = body.String("localId", MAX_ID);
    ReadCommon(body);
    body.String("authToken", MAX_PASSWORD, false);
    const std::string password = body.String("password", MAX_PASSWORD);
    const std::string environment = body.JsonText("environment", MAX_ENVIRONMENT);
    const std::string saveData = body.JsonText("saveData", ctx.Config.MaxBodyBytes);
    if (!body.Ok()) return Reply::Fail(res, body.Code(), body.Message());
    // Before the password check, which is the expensive part.
    if (!ctx.Signins->Allow(req.remote_addr)) return Reply::Fail(res, "RATE-ELIMIT", "too many sign-ins; try again later");

    // A malformed local id is treated as an unknown account, not as a field error, so it takes the
    // same path and gets the same answer as a wrong password.
    std::optional<Account> account = IsValidLocalId(localId) ? ctx.Store.FindAccount(localId) : std::nullopt;
    // The text before the first dot names the credential: "k7.abc" looks up "k7". The whole
    // password, that part included, is what gets verified. Without a dot there is no lookup and
    // `hash` stays empty.
    const size_t dot = password.find('.');
    std::optional<std::string> hash;
    if (account && dot != std::string::npos) hash = ctx.Store.CredentialHash(account->Id, password.substr(0, dot));
    // The order of the operands matters: with has_value() first, an unknown account would skip the
    // hashing and answer sooner. has_value() is still needed, since a match with the dummy hash is
    // no sign-in. It also guarantees that `account` is set below, because `hash` is only filled
    // for a found account.
    const bool verified = Crypto::VerifyPassword(password, hash ? *hash : DummyHash()) && hash.has_value();
    if (!verified) {
        ctx.Signins->Failed(req.remote_addr);
        return Reply::Fail(res, "SIGNIN-EINVALID", "local id or password not accepted");
    }
    ctx.Signins->Succeeded(req.remote_addr);

    const int64_t now = ServiceContext::NowSeconds();
    ctx.Store.UpdateEnvironment(account->Id, environment, now);
    // Signing in without a save stores nothing, whereas Save refuses an empty one.
    if (!saveData.empty()) ctx.Store.StoreSave(account->Id, saveData, now, ctx.Config.SaveHistory);
    Json reply = Reply::Success();
    reply["token"] = ctx.IssueToken(account->Id);
    Reply::Send(res, reply);
}

void AccountHandler::Save(const ServiceContext& ctx, const Request& req, Response& res) {
    RequestReader body(req.body);
    const std::string localId = body.String("localId", MAX_ID);
    ReadCommon(body);
    const std::string token = body.String("authToken", MAX_PASSWORD);
    const std::string saveData = body.JsonText("saveData", ctx.Config.MaxBodyBytes);
    if (body.Ok() && saveData.empty()) body.Fail("REQ-EFIELD", "saveData is empty");
    if (!body.Ok()) return Reply::Fail(res, body.Code(), body.Message());
    // Authenticate is given `res` to write its refusal into, hence the bare return.
    const auto account = ctx.Authenticate(localId, token, res);
    if (!account) return;
    ctx.Store.StoreSave(*account, saveData, ServiceContext::NowSeconds(), ctx.Config.SaveHistory);
    Reply::Ok(res);
}

}  // namespace tilvo::server
