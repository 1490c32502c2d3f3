/*
 * Creates the one user object the first time it is asked for, picking its class from the
 * configuration at that moment, and gives access to the account record.
 */
#include "backend/TilvoUser.h"

#include "backend/LocalUser.h"
#include "backend/RemoteUser.h"
#include "engine/core/Log.h"
#include "model/GameMaster.h"
#include "persistence/SaveManager.h"

namespace tilvo {

using engine::Log;

TilvoUser& TilvoUser::Current() {
    if (!current) {
        if (GameSettings::Current().internal_backend) {
            Log::InfoText("Creating RemoteUser...");
            current = std::make_unique<RemoteUser>();
        } else {
            Log::InfoText("Creating LocalUser...");
            current = std::make_unique<LocalUser>();
        }
        // Runs once `current` is set, so a call to Current() from inside Init returns this object.
        current->Init();
    }
    return *current;
}

void TilvoUser::ResetForTests() { current.reset(); }

UserData* TilvoUser::Account() { return SaveManager::Current().GetRemoteData().User.get(); }

}  // namespace tilvo
