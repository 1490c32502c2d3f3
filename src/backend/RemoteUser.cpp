// [SECTION] helpers and requests  [SECTION] sign-up and sign-in  [SECTION] save upload  [SECTION] scores
// [SECTION] best scores  [SECTION] leaderboards  [SECTION] identity links
#include "backend/RemoteUser.h"

#include "backend/DailyChallenge.h"
#include "backend/Environment.h"
#include "backend/TilvoApi.h"
#include "backend/TilvoUtilities.h"
#include "backend/UserUtils.h"
#include "engine/core/Credentials.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/scene/Scene.h"
#include "engine/serialization/Json.h"
#include "model/GameData.h"
#include "persistence/SaveManager.h"
#include "persistence/ScoreData.h"
#include "persistence/UserData.h"
#include "rules/DailyDeal.h"

#include <algorithm>
#include <type_traits>
#include <utility>
#include <vector>

namespace tilvo {

using engine::Log;

// ---------------------------------------------------------------- [SECTION] helpers and requests
namespace {

// Writes the account save to the device only; uploading it is Save's work.
void SaveAccount() { SaveManager::Current().SaveRemoteData(SaveManager::SAVE_NAME); }

// The requests carry this as a string field, so it is JSON text inside the JSON body.
std::string EnvironmentJson() { return engine::ToJson(Environment::Current().GetEnvironment()); }

// Callers take this count when a delivery round begins, so the round has a fixed length even if
// results are kept while it runs.
std::size_t KeptScoreCount() { return SaveManager::Current().GetLocalData().Scores.size(); }

// Kept results have no id of their own, so one is recognised by its values. The time of play tells
// apart two games that otherwise ended alike; elapsed time and streaks are not compared.
bool SameResult(const ScoreData& a, const ScoreData& b) {
    return a.scoreAt == b.scoreAt && a.score == b.score && a.moves == b.moves && a.boardId == b.boardId && a.gameMode == b.gameMode &&
           a.themeId == b.themeId && a.localId == b.localId && a.dailyDate == b.dailyDate;
}

// Removes the first kept result equal to `score`, if it is still there, and writes the local save.
void ForgetKeptScore(const ScoreData& score) {
    std::vector<ScoreData>& kept = SaveManager::Current().GetLocalData().Scores;
    // Searched by value because the list can change while a request is under way: KeepScore may
    // append a result or drop the oldest, and a remembered index or iterator would then point at
    // another one.
    const auto it = std::find_if(kept.begin(), kept.end(), [&](const ScoreData& s) { return SameResult(s, score); });
    if (it != kept.end()) kept.erase(it);
    SaveManager::Current().SaveLocalData(SaveManager::SAVE_NAME);
}

// A refusal of the result itself (impossible, unknown board or theme, malformed values): sending
// it again can never succeed. Other refusals (token, rate, server trouble) may pass next time.
// A daily result for a day that is over or a theme not of its day is refused for good as well.
bool RefusesTheResult(const std::string& code) {
    // rfind with position 0 tests for a prefix. The daily codes are matched whole, because
    // "DAILY-PRACTICE" also starts with "DAILY-" but comes with a result that was accepted.
    return code.rfind("SCORE-", 0) == 0 || code.rfind("REQ-", 0) == 0 || code == "DAILY-EDATE" || code == "DAILY-ETHEME";
}

// Swaps every credential string field of `record` with the next value of `stash` (growing it).
// Done twice with the same stash, the record is as it was.
template <class R>
void ExchangeCredentials(R& record, std::vector<std::string>& stash) {
    std::size_t index = 0;
    engine::ForEachField(record, [&](std::string_view name, auto& value) {
        if constexpr (std::is_same_v<std::remove_cvref_t<decltype(value)>, std::string>) {
            if (!engine::IsCredentialKey(name)) return;
            // On the first pass the stash grows by an empty string per credential, which the swap
            // puts into the record. On the second pass the slots exist and the values return. This
            // relies on both passes visiting the fields in the same order: with a password then a
            // token, slot 0 holds the password and slot 1 the token both times.
            if (index == stash.size()) stash.emplace_back();
            std::swap(value, stash[index++]);
        }
    });
}

// Nothing of such a reply is stored: the account stays as it was, so the next start asks again.
void RefuseCredentials(std::string_view reply) {
    Log::Error("RUSER Refused the {0} reply: a credential is empty, longer than {1} characters or outside the token alphabet, "
               "or the name is longer than {2}",
               reply, TilvoUtilities::MAX_CREDENTIAL_LENGTH, TilvoUtilities::MAX_NAME_LENGTH);
}

}  // namespace

RemoteUser::RemoteUser() = default;

std::string RemoteUser::Id() const {
    // The account can be missing, so the id is then empty rather than a null access.
    const UserData* user = Account();
    return user ? user->LocalId : std::string();
}

// False means no WebHelper exists yet. That is not final, as Helper() tries again at the next
// request.
bool RemoteUser::Init() {
    WebHelper* helper = WebHelper::Find();
    if (!helper) return false;
    _helper = helper->GetHandleAs<WebHelper>();
    return true;
}

WebHelper* RemoteUser::Helper() {
    // The helper is held through a handle, not owned. An empty handle leads to a new search, and
    // the result can still be null, which is why PostJson and Get test it.
    if (!_helper) Init();
    return _helper.Get();
}

// Both flags are needed: `logged` is set by a sign-up or sign-in reply that passed its checks, and
// `error` blocks sending until such a reply clears it. A true result also proves that Account() is
// not null, which the request builders rely on when they dereference it.
bool RemoteUser::CanSend() const {
    const UserData* user = Account();
    return user && user->logged && !user->error;
}

// Wraps a handler that needs this user. The reply may come after the user is destroyed, so the
// lambda holds a handle tied to `_life` instead of `this`; if the user is gone, the reply is
// dropped and the handler doesn't run. Handlers that touch no member are passed without Bind.
RequestCallback RemoteUser::Bind(std::function<void(RemoteUser&, bool, const std::string&)> handler) {
    return [self = engine::Handle<RemoteUser>(this, _life), handler = std::move(handler)](bool error, const std::string& text) {
        if (RemoteUser* user = self.Get()) handler(*user, error, text);
    };
}

void RemoteUser::PostJson(const std::string& path, const std::string& body, RequestCallback cb) {
    if (WebHelper* helper = Helper()) helper->PostJson(TilvoApi::Current().Endpoint() + path, body, std::move(cb));
}

void RemoteUser::Get(const std::string& path, const std::string& query, RequestCallback cb) {
    if (WebHelper* helper = Helper()) helper->Get(TilvoApi::Current().Endpoint() + path, query, std::move(cb));
}

std::string RemoteUser::SaveDataForUpload() {
    // A reference to the live save, not a copy, so the credentials really are absent from it
    // between the two exchanges. Nothing may return early or write the save in between, or the
    // device would lose its password and token.
    RemoteData& save = SaveManager::Current().GetRemoteData();
    // Swapped out for the text and back again: the device's records keep every value.
    std::vector<std::string> user, social;
    // User and Social each have their own stash, since each exchange counts its slots from 0.
    // Either record may be missing and is then skipped both times.
    auto exchange = [&] {
        if (save.User) ExchangeCredentials(*save.User, user);
        if (save.Social) ExchangeCredentials(*save.Social, social);
    };
    exchange();
    std::string text = engine::ToJson(save);
    exchange();
    return text;
}

// ---------------------------------------------------------------- [SECTION] sign-up and sign-in
void RemoteUser::Signin() {
    // The password decides the path: it is stored from the sign-up reply, so a device without one
    // has no account to sign in to.
    const UserData* user = Account();
    if (!user || user->Password.empty()) {
        Log::WarningText("RUSER NO PWD found; signing up...");
        Signup();
    } else {
        Log::InfoText("RUSER PWD found; signing in...");
        SigninWithPassword();
    }
}

void RemoteUser::Signup() {
    ApiData::SignupRequest request;
    request.localId = Id();
    request.environment = EnvironmentJson();
    PostJson("/signup", engine::ToJson(request), Bind([](RemoteUser& self, bool error, const std::string& text) {
                 // CheckError returns true for a failed request and for a reply whose text reports
                 // an error. Leaving here keeps the account untouched.
                 if (TilvoUtilities::CheckError(error, text, "Sign up succeeded", "User failed to sign up")) return;
                 auto reply = engine::FromJson<ApiData::SignupResponse>(text);
                 UserData* user = Account();
                 if (!reply || !user) return;
                 const ApiData::SignupResponse& signup = *reply.Value();
                 // Every value is checked before the first one is stored, so a bad reply can't
                 // leave a new password beside an old token.
                 if (!TilvoUtilities::IsWellFormedCredential(signup.password) || !TilvoUtilities::IsWellFormedCredential(signup.token) ||
                     signup.name.size() > TilvoUtilities::MAX_NAME_LENGTH) {
                     RefuseCredentials("sign-up");
                     return;
                 }
                 Log::InfoText("YAY Got PWD back! " + engine::MaskSecret(signup.password));
                 // The flags must be set before DeliverKeptScores, which sends nothing unless
                 // CanSend() is true. Saving the account before that puts the new password on the
                 // device even if the app ends during the deliveries.
                 user->error = false;
                 user->logged = true;
                 user->Password = signup.password;
                 user->AuthToken = signup.token;
                 user->Name = signup.name;
                 SaveAccount();
                 Log::InfoText("User signed up & signed in!");
                 // Copied out because the parsed reply is destroyed when this handler returns,
                 // while the continuation may run several replies later.
                 const bool existing = signup.existing;
                 // Kept results go first, so the scores that GetMyData then fetches can include
                 // them when the statistics are rebuilt. Only an account that existed before has
                 // such data to fetch.
                 self.DeliverKeptScores(KeptScoreCount(), [existing](RemoteUser& user) {
                     if (existing) user.GetMyData(nullptr);
                 });
             }));
}

void RemoteUser::SigninWithPassword() {
    ApiData::SigninRequest request;
    request.localId = Id();
    if (const UserData* user = Account()) request.password = user->Password;
    request.environment = EnvironmentJson();
    // Sign-in also uploads the account save, with its credentials blanked; the password travels in
    // its own field above.
    request.saveData = SaveDataForUpload();
    PostJson("/signin", engine::ToJson(request), Bind([](RemoteUser& self, bool error, const std::string& text) {
                 if (TilvoUtilities::CheckError(error, text, "Sign in succeeded", "User failed to sign in")) return;
                 auto reply = engine::FromJson<ApiData::SigninResponse>(text);
                 UserData* user = Account();
                 if (!reply || !user) return;
                 // The old token and flags stay in place when the new token fails this check.
                 if (!TilvoUtilities::IsWellFormedCredential(reply.Value()->token)) {
                     RefuseCredentials("sign-in");
                     return;
                 }
                 Log::InfoText("YAY Got token back! " + engine::MaskSecret(reply.Value()->token));
                 user->AuthToken = reply.Value()->token;
                 user->logged = true;
                 user->error = false;
                 SaveAccount();
                 Log::InfoText("User signed in!");
                 // The same order as after a sign-up, but always followed by GetMyData, because an
                 // account that signs in with a password already exists.
                 self.DeliverKeptScores(KeptScoreCount(), [](RemoteUser& user) { user.GetMyData(nullptr); });
             }));
}

bool RemoteUser::UpdateUser(const std::string& newLocalId, const std::string& newPassword, const std::string&) {
    // Another account's id and password come from a link reply: held to the bounds of a sign-up's.
    // (An empty password stays allowed: the sign-in below then signs up.)
    const bool passwordSound = newPassword.empty() || TilvoUtilities::IsWellFormedCredential(newPassword);
    // Checked before anything changes, so a refused switch leaves the present id and password in
    // use.
    if (!TilvoUtilities::IsWellFormedCredential(newLocalId) || !passwordSound) {
        RefuseCredentials("account switch");
        return false;
    }
    // The device's account save stays the one that counts: the sign-in below uploads it.
    Log::InfoText("Updating user to " + engine::MaskLocalId(newLocalId));
    if (UserData* user = Account()) {
        user->LocalId = newLocalId;
        user->Password = newPassword;
    }
    Signin();
    // True means the switch was accepted and a sign-in started. Its outcome arrives later in the
    // reply handler.
    return true;
}

// ---------------------------------------------------------------- [SECTION] save upload
void RemoteUser::Save() {
    if (!CanSend()) {
        Log::WarningText("CANNOT SAVE since NOT logged in or had ERROR...");
        return;
    }
    ApiData::SaveRequest request;
    request.localId = Id();
    // CanSend() above guarantees the account exists.
    request.authToken = Account()->AuthToken;
    request.saveData = SaveDataForUpload();
    const std::string body = engine::ToJson(request);
    Log::InfoText(engine::MaskCredentials(body));
    // No Bind is needed: the handler only logs the outcome. A failed upload is not queued, and the
    // next Save sends the whole account save again.
    PostJson("/save", body, [](bool error, const std::string& text) {
        TilvoUtilities::CheckError(error, text, "User save SUCCESSFUL!", "User failed to save data");
    });
}

// ---------------------------------------------------------------- [SECTION] scores
ApiData::ScoreRequest RemoteUser::ScoreRequestFor(const ScoreData& score) const {
    ApiData::ScoreRequest request;
    // Call this only when CanSend() is true, since the account is dereferenced below. The id and
    // token are those of the account signed in now, not the localId stored with the result.
    request.localId = Id();
    request.authToken = Account()->AuthToken;
    request.boardId = score.boardId;
    request.gameMode = score.gameMode;
    request.themeId = score.themeId;
    request.moves = score.moves;
    request.elapsed = score.elapsed;
    request.score = score.score;
    request.scoreAt = score.scoreAt;  // when it was played: a resend of the same result counts once
    request.matchStreak = score.matchStreak;
    request.mismatchStreak = score.mismatchStreak;
    return request;
}

std::string RemoteUser::ScoreBodyFor(const ScoreData& score) const {
    if (score.dailyDate.empty()) return engine::ToJson(ScoreRequestFor(score));
    ApiData::DailyScoreRequest request;
    // Fills the shared base part from the ordinary request, so the two kinds of body can't drift
    // apart. Only a daily result has a dailyDate field in its JSON.
    static_cast<ApiData::ScoreRequest&>(request) = ScoreRequestFor(score);
    request.dailyDate = score.dailyDate;
    return engine::ToJson(request);
}

void RemoteUser::TakeDailyReply(const ScoreData& score, const std::string& text) {
    // Called for every accepted result; ordinary ones have no date and stop here. An unreadable
    // reply is ignored too, since the result itself has been taken and only its rank stays
    // unknown.
    if (score.dailyDate.empty()) return;
    const auto reply = engine::FromJson<ApiData::DailyScoreResponse>(text);
    if (!reply) return;
    if (reply.Value()->code == "DAILY-PRACTICE") Log::InfoText("RUSER The daily " + score.boardId + " of " + score.dailyDate + " was practice");
    DailyChallenge::Current().RecordRank(score.dailyDate, score.boardId, reply.Value()->rank);
}

void RemoteUser::KeepScore(ScoreData score) {
    // A result without a time gets one now, because the backend recognises a resend by it.
    // SaveScore has already set it, and that value must stay the same across attempts.
    if (score.scoreAt == 0) score.scoreAt = engine::Clock::UtcNowTicks();
    LocalData& local = SaveManager::Current().GetLocalData();
    local.Scores.push_back(std::move(score));
    // New results join at the back, so the front is the oldest. With the list already full, the
    // push makes it one too long and one pass removes the front. The warning comes before the
    // erase because `oldest` refers into the list.
    while (local.Scores.size() > MAX_KEPT_SCORES) {
        const ScoreData& oldest = local.Scores.front();
        Log::Warning("RUSER Too many results kept on the device; dropping the oldest: {0} {1} {2} score {3}", oldest.boardId,
                     oldest.gameMode, oldest.themeId, oldest.score);
        local.Scores.erase(local.Scores.begin());
    }
    SaveManager::Current().SaveLocalData(SaveManager::SAVE_NAME);
}

// Sends kept results one at a time, oldest first, each reply starting the next request. `left`
// falls by one per result, so three kept results give calls with 3, 2, 1 and 0, and the last runs
// `then`. A result kept meanwhile waits for a later round. `then` also runs when the round stops
// early, so it must not assume that the list is empty.
void RemoteUser::DeliverKeptScores(std::size_t left, std::function<void(RemoteUser&)> then) {
    const std::vector<ScoreData>& kept = SaveManager::Current().GetLocalData().Scores;
    if (left == 0 || kept.empty() || !CanSend()) {
        then(*this);
        return;
    }
    // A copy, because `kept` refers to the live list and its front may be another result by the
    // time the reply arrives.
    const ScoreData score = kept.front();
    const std::string body = ScoreBodyFor(score);
    Log::InfoText("RUSER Sending a kept result: " + engine::MaskCredentials(body));
    PostJson("/score", body, Bind([score, left, then = std::move(then)](RemoteUser& self, bool error, const std::string& text) {
                 if (!TilvoUtilities::CheckError(error, text, "Kept result delivered", "Failed to deliver a kept result")) {
                     TakeDailyReply(score, text);
                     // Removed only after the backend has accepted it. If the app ends between the
                     // two, the result is sent again with the same scoreAt and counts once.
                     ForgetKeptScore(score);
                     self.DeliverKeptScores(left - 1, then);
                     return;
                 }
                 std::unique_ptr<ApiData::GenericResponse> reply;
                 // After a failed request there is no reply to judge, so `reply` stays null and
                 // the result is kept. Only a readable refusal code can drop it.
                 if (!error) {
                     if (auto parsed = engine::FromJson<ApiData::GenericResponse>(text)) reply = parsed.TakeValue();
                 }
                 if (reply && RefusesTheResult(reply->code)) {
                     Log::Warning("RUSER Kept result refused and dropped ({0}: {1}): {2} {3} {4} score {5}", reply->code, reply->message,
                                  score.boardId, score.gameMode, score.themeId, score.score);
                     ForgetKeptScore(score);
                     // A result refused for good must not block those behind it, so the round goes
                     // on as after a success.
                     self.DeliverKeptScores(left - 1, then);
                     return;
                 }
                 // Other failures end the round with this result still at the front, to be tried
                 // first next time.
                 Log::Warning("RUSER {0} kept results stay on the device for the next sign-in", KeptScoreCount());
                 then(self);
             }));
}

void RemoteUser::SaveScore(const GameData& gameData) {
    // What would be kept on the device, taken from the game as it is now: the record is reset
    // soon after game over, before any reply can arrive.
    ScoreData kept;
    kept.localId = Id();
    kept.boardId = gameData.boardId;
    kept.gameMode = gameData.mode;
    kept.themeId = gameData.themeId;
    kept.score = gameData.score;
    kept.moves = gameData.moves;
    kept.elapsed = gameData.elapsedTime;
    kept.matchStreak = gameData.bestMatchStreak;
    kept.mismatchStreak = gameData.mismatchStreak;
    // Other modes leave the date empty, and ScoreBodyFor and TakeDailyReply take that as the mark
    // of an ordinary result. The date is the day the game was dealt for, which can differ from
    // today if it was finished after midnight UTC.
    if (gameData.mode == rules::DailyDeal::MODE) kept.dailyDate = DailyChallenge::Current().GameDate();
    // One moment for the result, sent or kept: if a reply is lost after the server stored it, the resend is the same result.
    kept.scoreAt = engine::Clock::UtcNowTicks();

    if (!CanSend()) {
        Log::WarningText("CANNOT ADD SCORE since NOT logged in or had ERROR...");
        KeepScore(std::move(kept));
        return;
    }
    // Built before `kept` is moved into the handler below; after the move its fields could not be
    // read.
    const std::string body = ScoreBodyFor(kept);
    Log::InfoText(engine::MaskCredentials(body));
    PostJson("/score", body, Bind([kept = std::move(kept)](RemoteUser& self, bool error, const std::string& text) {
        if (TilvoUtilities::CheckError(error, text, "User score report SUCCESSFUL!", "User failed to save data")) {
            // Any failure keeps the result, even a refusal for good. DeliverKeptScores sorts those
            // out when it next sends it.
            KeepScore(kept);
            return;
        }
        TakeDailyReply(kept, text);
        // The backend takes results again: those kept in memory go now, since a device that
        // cannot write its save would lose them at the end of the run.
        self.DeliverKeptScores(KeptScoreCount(), [](RemoteUser&) {});
    }));
}

// ---------------------------------------------------------------- [SECTION] best scores
void RemoteUser::GetMyData(RequestCallback cb) {
    if (!CanSend()) {
        Log::WarningText("CANNOT GET MyData since NOT logged in or had ERROR...");
        return;
    }
    const UserData& user = *Account();
    Get("/mydata", ApiData::MyDataQuery(user.LocalId, Environment::AppVersion(), user.AuthToken),
        Bind([cb = std::move(cb)](RemoteUser& self, bool error, const std::string& text) {
            const bool failed = TilvoUtilities::CheckError(error, text, "Get MyData SUCCESSFUL!", "Failed to get MyData");
            // The callback gets the request's own error flag and the raw text, so an error
            // reported inside the text is for it to find. It runs before the statistics are
            // rebuilt and must not expect the new ones.
            if (cb) cb(error, text);
            if (failed) return;
            auto reply = engine::FromJson<ApiData::MyDataResponse>(text);
            if (!reply) return;
            // The statistics are derived from the backend's scores, then written to the device and
            // uploaded, so both copies hold the same figures.
            UserUtils::RebuildStatistics(reply.Value()->scores);
            SaveAccount();
            self.Save();
        }));
}

// ---------------------------------------------------------------- [SECTION] leaderboards
void RemoteUser::GetLeaderboard(const std::string& boardId, const std::string& gamemode, const std::string& themeId,
                                LeaderboardCallback cb) {
    if (!CanSend()) {
        Log::WarningText("CANNOT GET Leaderboard since NOT logged in or had ERROR...");
        // Answered as a failure, or a screen waiting on it would wait for ever.
        if (cb) cb(true, nullptr, nullptr, nullptr);
        return;
    }
    // CanSend() has ruled out a null account. The query is built at once, so the reference isn't
    // needed when the reply comes.
    const UserData& user = *Account();
    GetBoards("/leaderboard", ApiData::LeaderboardQuery(user.LocalId, Environment::AppVersion(), user.AuthToken, boardId, gamemode, themeId),
              "Leaderboard get SUCCESSFUL!", "Failed to get Leaderboard", std::move(cb));
}

void RemoteUser::GetDailyLeaderboard(const std::string& boardId, const std::string& date, LeaderboardCallback cb) {
    if (!CanSend()) {
        Log::WarningText("CANNOT GET Leaderboard since NOT logged in or had ERROR...");
        // Same answer as in GetLeaderboard: the three boards are null whenever the error flag is
        // true.
        if (cb) cb(true, nullptr, nullptr, nullptr);
        return;
    }
    const UserData& user = *Account();
    GetBoards("/dailyleaderboard", ApiData::DailyLeaderboardQuery(user.LocalId, Environment::AppVersion(), user.AuthToken, boardId, date),
              "Daily leaderboard get SUCCESSFUL!", "Failed to get the daily leaderboard", std::move(cb));
}

void RemoteUser::GetBoards(const std::string& path, const std::string& query, const std::string& success, const std::string& failure,
                           LeaderboardCallback cb) {
    // Shared by the all-time and daily boards, whose replies have the same shape. It captures no
    // user, so the callback still gets its answer if the user is destroyed first.
    Get(path, query, [cb = std::move(cb), success, failure](bool error, const std::string& text) {
        TilvoUtilities::CheckError(error, text, success, failure);
        if (!cb) return;
        if (error) {
            cb(true, nullptr, nullptr, nullptr);
            return;
        }
        // An unreadable body is a failure too, so the screen waiting on it always hears back.
        auto reply = engine::FromJson<ApiData::LeaderboardResponse>(text);
        if (!reply) {
            cb(true, nullptr, nullptr, nullptr);
            return;
        }
        const ApiData::LeaderboardResponse& boards = *reply.Value();
        // The pointers lead into the parsed reply, which ends with this handler. A callback that
        // needs the boards later must copy them.
        cb(false, &boards.scoreLB, &boards.timeLB, &boards.moveLB);
    });
}

// ---------------------------------------------------------------- [SECTION] identity links
void RemoteUser::Link(const std::string& path, const std::string& body, const std::string& success,
                      const std::string& failure, RequestCallback cb) {
    // The body holds the account's token and the service's, so it is masked before it is logged.
    Log::InfoText(engine::MaskCredentials(body));
    PostJson(path, body, [success, failure, cb = std::move(cb)](bool error, const std::string& text) {
        TilvoUtilities::CheckError(error, text, success, failure);
        // The raw reply goes to the caller, and nothing in the account changes here. Taking over
        // another account's id and password is a separate step through UpdateUser.
        if (cb) cb(error, text);
    });
}

namespace {
// Where each service's link goes and what its outcome logs.
struct LinkRoute {
    const char* path;
    const char* success;
    const char* failure;
};
constexpr LinkRoute FacebookRoute{"/fblink", "FBLINK SUCCESSFUL!", "FBLINK FAILED!"};
constexpr LinkRoute GoogleRoute{"/glink", "GOOGLELINK SUCCESSFUL!", "GOOGLELINK FAILED!"};
constexpr LinkRoute AppleRoute{"/alink", "APPLELINK SUCCESSFUL!", "APPLELINK FAILED!"};

// The fields every link request has; the caller adds the service's own.
template <class Request>
Request LinkRequest(std::string localId, const UserData* user, const std::string& userId, const std::string& fullName, bool merge) {
    Request request;
    request.localId = std::move(localId);
    // Without an account the token stays empty and the request is still built, as linking doesn't
    // go through CanSend().
    if (user) request.authToken = user->AuthToken;
    request.userId = userId;
    request.fullName = fullName;
    request.merge = merge;
    return request;
}
}  // namespace

void RemoteUser::FBLink(const std::string& userId, const std::string& token, const std::string&,
                        const std::string& fullName, const std::string& pictureUrl, bool merge, RequestCallback cb) {
    auto request = LinkRequest<ApiData::FBLinkRequest>(Id(), Account(), userId, fullName, merge);
    // The services name their token differently: tokenString here, idToken for the other two.
    request.tokenString = token;
    request.pictureUrl = pictureUrl;
    Link(FacebookRoute.path, engine::ToJson(request), FacebookRoute.success, FacebookRoute.failure, std::move(cb));
}

void RemoteUser::GoogleLink(const std::string& userId, const std::string& token, const std::string&,
                            const std::string& fullName, const std::string& pictureUrl, bool merge, RequestCallback cb) {
    auto request = LinkRequest<ApiData::GoogleLinkRequest>(Id(), Account(), userId, fullName, merge);
    request.idToken = token;
    request.pictureUrl = pictureUrl;
    Link(GoogleRoute.path, engine::ToJson(request), GoogleRoute.success, GoogleRoute.failure, std::move(cb));
}

void RemoteUser::AppleLink(const std::string& userId, const std::string& token, const std::string& authCode,
                           const std::string& fullName, bool merge, RequestCallback cb) {
    auto request = LinkRequest<ApiData::AppleLinkRequest>(Id(), Account(), userId, fullName, merge);
    request.idToken = token;
    // Apple's request carries an authorization code beside the token and has no picture address.
    request.authCode = authCode;
    Link(AppleRoute.path, engine::ToJson(request), AppleRoute.success, AppleRoute.failure, std::move(cb));
}

}  // namespace tilvo
