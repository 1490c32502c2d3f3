/*
 * Gives a new save the current layout version and a creation time of now, which SaveManager
 * replaces with the stored date when it loads an accepted save.
 */
#include "persistence/SaveMetadata.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "model/GameMaster.h"

namespace tilvo {

using engine::Log;

SaveMetadata::SaveMetadata() { Reset(); }

void SaveMetadata::Reset() {
    LastUpdate = 0;
    Version = GameMaster::METADATA_VERSION;
    CreationDate = engine::Clock::UtcNowTicks();
}

void SaveMetadata::Dump() const {
    Log::Info("Metadata");
    Log::Info("Version: {0}", Version);
    Log::Info("Creation Date: {0}", CreationDate);
    Log::Info("Last Update: {0}", LastUpdate);
}

}  // namespace tilvo
