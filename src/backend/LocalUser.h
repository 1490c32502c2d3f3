// The user when the internal backend is off: the account lives only on the device, signing in
// always succeeds, and every backend operation does nothing (their callbacks never run).
#pragma once

#include "backend/TilvoUser.h"

namespace tilvo {

class LocalUser : public TilvoUser {
public:
    std::string Id() const override;
    bool Init() override { return true; }
    void Signin() override;
    void SignOff() override {}
    void Save() override;
    bool UpdateUser(const std::string&, const std::string&, const std::string&) override { return true; }
    void SaveScore(const GameData&) override {}
    // No account, no leaderboards: a failure, so a screen waiting on it hears back.
    void GetLeaderboard(const std::string&, const std::string&, const std::string&, LeaderboardCallback cb) override {
        if (cb) cb(true, nullptr, nullptr, nullptr);
    }
    void FBLink(const std::string&, const std::string&, const std::string&, const std::string&, const std::string&, bool,
                RequestCallback) override {}
    void GoogleLink(const std::string&, const std::string&, const std::string&, const std::string&, const std::string&,
                    bool, RequestCallback) override {}
    void AppleLink(const std::string&, const std::string&, const std::string&, const std::string&, bool,
                   RequestCallback) override {}
    void GetMyData(RequestCallback) override {}
};

}  // namespace tilvo
