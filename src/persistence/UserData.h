// The backend account, the player's last choices and statistics (the account record).
#pragma once

#include "model/GameStatsData.h"

#include <memory>
#include <string>
#include <string_view>

namespace tilvo {

class UserData {
public:
    static constexpr std::string_view ClassName = "UserData";

    UserData();  // runs Reset

    std::string Name;
    std::string LocalId;   // the account's login id with the backend
    std::string RemoteId;
    std::string Password;  // credential: never logged in the clear
    std::string AuthToken; // credential: never logged in the clear
    bool error = false;    // the account is in error; calls that need it are skipped
    bool logged = false;   // signed in to the backend
    bool firstRunComplete = false;
    std::string lastBoard;
    std::string lastThemeId;
    std::string lastMode;
    std::unique_ptr<GameStatsData> gameStats;  // null only in a record loaded without it

    template <class Self, class Visit>
    static void Fields(Self& self, Visit&& field) {
        field("Name", self.Name);
        field("LocalId", self.LocalId);
        field("RemoteId", self.RemoteId);
        field("Password", self.Password);
        field("AuthToken", self.AuthToken);
        field("error", self.error);
        field("logged", self.logged);
        field("firstRunComplete", self.firstRunComplete);
        field("lastBoard", self.lastBoard);
        field("lastThemeId", self.lastThemeId);
        field("lastMode", self.lastMode);
        field("gameStats", self.gameStats);
    }

    void Reset();                     // every field to its default, the device id read again; logs
    static std::string GetLocalId();  // the device's identifier (not the stored field)
    void ResetStatsData();            // a new, empty statistics container
    void Dump() const;
};

}  // namespace tilvo
