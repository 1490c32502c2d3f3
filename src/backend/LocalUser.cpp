/*
 * Signs in without any request: the account record is marked as logged in and written through
 * SaveManager.
 */
#include "backend/LocalUser.h"

#include "engine/core/Log.h"
#include "persistence/SaveManager.h"
#include "persistence/UserData.h"

namespace tilvo {

std::string LocalUser::Id() const {
    const UserData* user = Account();
    return user ? user->LocalId : std::string();
}

void LocalUser::Signin() {
    if (UserData* user = Account()) {
        user->logged = true;
        // The local id doubles as the remote one, since no server hands out another.
        user->RemoteId = user->LocalId;
    }
    SaveManager::Current().SaveRemoteData(SaveManager::SAVE_NAME);
    engine::Log::InfoText("User signed in");
}

void LocalUser::Save() { SaveManager::Current().SaveRemoteData(SaveManager::SAVE_NAME); }

}  // namespace tilvo
