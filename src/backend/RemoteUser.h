// The user when the internal backend is on: a guest account on the backend keyed by the account
// record's LocalId, signed up at the first start-up and signed in at every later one. Uploads the
// account save, submits finished games (or keeps them on the device), rebuilds the statistics
// from the backend's bests, fetches leaderboards and binds social identities.
//
// Results kept on the device are sent after every successful sign-up or sign-in, before the
// bests are fetched, so they are part of the statistics that come back.
//
// Save, SaveScore, GetLeaderboard and GetMyData are refused (with a log line) while the account
// is not logged in or is in error (a refused leaderboard is answered as a failure); Signin,
// UpdateUser and the links always send.
#pragma once

#include "backend/ApiData.h"
#include "backend/TilvoUser.h"
#include "engine/scene/Handle.h"

namespace tilvo {

class ScoreData;

class RemoteUser : public TilvoUser {
public:
    RemoteUser();

    std::string Id() const override;
    bool Init() override;  // finds the scene's WebHelper
    void Signin() override;
    void SignOff() override {}
    void Save() override;
    bool UpdateUser(const std::string& newLocalId, const std::string& newPassword, const std::string& newSaveData) override;
    void SaveScore(const GameData& gameData) override;
    void GetLeaderboard(const std::string& boardId, const std::string& gamemode, const std::string& themeId,
                        LeaderboardCallback cb) override;
    void FBLink(const std::string& userId, const std::string& token, const std::string& authCode,
                const std::string& fullName, const std::string& pictureUrl, bool merge, RequestCallback cb) override;
    void GoogleLink(const std::string& userId, const std::string& token, const std::string& authCode,
                    const std::string& fullName, const std::string& pictureUrl, bool merge, RequestCallback cb) override;
    void AppleLink(const std::string& userId, const std::string& token, const std::string& authCode,
                   const std::string& fullName, bool merge, RequestCallback cb) override;
    void GetMyData(RequestCallback cb) override;
    void GetDailyLeaderboard(const std::string& boardId, const std::string& date, LeaderboardCallback cb) override;

    // The account save as sent to the backend: its JSON text with every credential (password,
    // tokens, auth codes) blank; the backend checks them on their own and needs no copy inside the save.
    static std::string SaveDataForUpload();

    // How many results the device keeps for a later sign-in; past it the oldest are dropped.
    static constexpr std::size_t MAX_KEPT_SCORES = 200;

private:
    void Signup();
    void SigninWithPassword();
    bool CanSend() const;  // logged and not in error
    WebHelper* Helper();   // the scene's WebHelper; looked up again if the scene was rebuilt
    void PostJson(const std::string& path, const std::string& body, RequestCallback cb);
    void Get(const std::string& path, const std::string& query, RequestCallback cb);
    // GET of one of the leaderboard routes; the callback always hears back, a failure included.
    void GetBoards(const std::string& path, const std::string& query, const std::string& success, const std::string& failure,
                   LeaderboardCallback cb);
    // Wraps a reply handler so it does nothing once this user is gone.
    RequestCallback Bind(std::function<void(RemoteUser&, bool, const std::string&)> handler);
    void Link(const std::string& path, const std::string& body, const std::string& success, const std::string& failure,
              RequestCallback cb);
    static void KeepScore(ScoreData score);
    static void TakeDailyReply(const ScoreData& score, const std::string& text);  // the day's rank, when told
    ApiData::ScoreRequest ScoreRequestFor(const ScoreData& score) const;  // the "/score" record of a result, sent or kept
    std::string ScoreBodyFor(const ScoreData& score) const;  // its JSON text; a daily result names its day
    // Sends the results kept on the device one at a time, then calls `then`; `left` bounds the
    // round to the results there were when it began.
    void DeliverKeptScores(std::size_t left, std::function<void(RemoteUser&)> then);

    engine::Handle<WebHelper> _helper;
    engine::LifeToken _life = engine::MakeLifeToken();
};

}  // namespace tilvo
