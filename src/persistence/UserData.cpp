/*
 * Gives the account record its defaults and logs it. Construction runs Reset, so even a temporary
 * UserData asks for the device id, allocates a statistics container and writes a log line. Dump
 * passes both ids, the password and the token through masking before logging them.
 */
#include "persistence/UserData.h"

#include "engine/core/Credentials.h"
#include "engine/core/Log.h"
#include "model/GameMaster.h"
#include "persistence/DeviceId.h"

namespace tilvo {

using engine::Log;

UserData::UserData() { Reset(); }

void UserData::Reset() {
    Name = "guest";
    LocalId = GetLocalId();
    RemoteId = "N/A";
    Password.clear();
    AuthToken.clear();
    error = false;
    logged = false;
    firstRunComplete = false;
    lastBoard = GameMaster::GetStartingBoard();
    lastThemeId = GameMaster::GetStartingTheme();
    lastMode = GameMaster::GetStartingMode();
    ResetStatsData();
    Log::InfoText("LocalId: " + engine::MaskLocalId(LocalId) + "; Name: " + Name);
}

std::string UserData::GetLocalId() { return DeviceId::Get(); }

// Replacing the container destroys the old one, so a pointer or reference into gameStats must not
// be kept across this call or Reset.
void UserData::ResetStatsData() { gameStats = std::make_unique<GameStatsData>(); }

void UserData::Dump() const {
    Log::Info("UserData");
    Log::InfoText("Name: " + Name);
    Log::InfoText("LocalId: " + engine::MaskLocalId(LocalId));
    Log::InfoText("RemoteId: " + engine::MaskLocalId(RemoteId));
    Log::InfoText("Password: " + engine::MaskSecret(Password));
    Log::InfoText("AuthToken: " + engine::MaskSecret(AuthToken));
    Log::Info("Logged: {0}", logged);
    Log::Info("Error: {0}", error);
    Log::InfoText("Last Board: " + lastBoard);
    Log::InfoText("Last Theme: " + lastThemeId);
    Log::InfoText("Last Mode: " + lastMode);
    if (gameStats) gameStats->Dump();
}

}  // namespace tilvo
