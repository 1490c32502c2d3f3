// The current user: a RemoteUser (the account on the backend) when the internal backend is on,
// else a LocalUser (everything on the device). Neither holds account data of its own: both work
// on the account record of the account save (SaveManager). The kind is fixed at first use.
#pragma once

#include "backend/ApiData.h"
#include "backend/WebHelper.h"

#include <functional>
#include <memory>
#include <string>

namespace tilvo {

class GameData;
class UserData;

// (error, score board, time board, moves board); the boards are null on a failure and live only
// for the call.
using LeaderboardCallback = std::function<void(bool error, const ApiData::Leaderboard* scoreLB,
                                               const ApiData::Leaderboard* timeLB, const ApiData::Leaderboard* moveLB)>;

class TilvoUser {
public:
    static TilvoUser& Current();  // created (and Init) on first use by the internal_backend flag
    static void ResetForTests();  // drops the instance; the next Current() looks at the flag again

    virtual ~TilvoUser() = default;
    TilvoUser(const TilvoUser&) = delete;
    TilvoUser& operator=(const TilvoUser&) = delete;

    virtual std::string Id() const = 0;  // LocalId of the account record
    virtual bool Init() = 0;
    virtual void Signin() = 0;
    virtual void SignOff() = 0;
    virtual void Save() = 0;
    virtual bool UpdateUser(const std::string& newLocalId, const std::string& newPassword, const std::string& newSaveData) = 0;
    virtual void SaveScore(const GameData& gameData) = 0;
    virtual void GetLeaderboard(const std::string& boardId, const std::string& gamemode, const std::string& themeId,
                                LeaderboardCallback cb) = 0;
    virtual void FBLink(const std::string& userId, const std::string& token, const std::string& authCode,
                        const std::string& fullName, const std::string& pictureUrl, bool merge, RequestCallback cb) = 0;
    virtual void GoogleLink(const std::string& userId, const std::string& token, const std::string& authCode,
                            const std::string& fullName, const std::string& pictureUrl, bool merge, RequestCallback cb) = 0;
    virtual void AppleLink(const std::string& userId, const std::string& token, const std::string& authCode,
                           const std::string& fullName, bool merge, RequestCallback cb) = 0;
    virtual void GetMyData(RequestCallback cb) = 0;
    // The day's daily board of `boardId` on `date` ("YYYY-MM-DD"), by score, as the score board of
    // the callback (time and moves boards empty). Without a backend: answered as a failure.
    virtual void GetDailyLeaderboard(const std::string& /*boardId*/, const std::string& /*date*/, LeaderboardCallback cb) {
        if (cb) cb(true, nullptr, nullptr, nullptr);
    }

protected:
    TilvoUser() = default;
    static UserData* Account();  // the account record of the account save; null only in a broken save

private:
    static inline std::unique_ptr<TilvoUser> current;
};

}  // namespace tilvo
