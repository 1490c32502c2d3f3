/*
 * Builds, resets and logs the account tree that SaveManager keeps in memory and writes beside the
 * local one.
 */
#include "persistence/RemoteData.h"

#include "engine/core/Log.h"

namespace tilvo {

using engine::Log;

RemoteData::RemoteData()
    : Metadata(std::make_unique<SaveMetadata>()),
      User(std::make_unique<UserData>()),
      Social(std::make_unique<SocialData>()) {}

void RemoteData::Reset() {
    Log::Info("RESETTING REMOTE SAVE DATA!!!");
    // A present record is reset in place, so references to it stay valid; a null one becomes a new
    // default record.
    if (Metadata) {
        Metadata->Reset();
    } else {
        Metadata = std::make_unique<SaveMetadata>();
    }
    if (User) {
        User->Reset();
    } else {
        User = std::make_unique<UserData>();
    }
    if (Social) {
        Social->Reset();
    } else {
        Social = std::make_unique<SocialData>();
    }
}

void RemoteData::Dump() const {
    if (Metadata) Metadata->Dump();
    if (User) User->Dump();
    if (Social) Social->Dump();
}

}  // namespace tilvo
