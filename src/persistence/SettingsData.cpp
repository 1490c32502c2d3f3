/*
 * Writes the settings to the log; the two lines labelled Volume are told apart by order alone,
 * music's after Music and effects' after Effects.
 */
#include "persistence/SettingsData.h"

#include "engine/core/Log.h"

namespace tilvo {

using engine::Log;

void SettingsData::Dump() const {
    Log::Info("Settings Data");
    Log::Info("Spin Speed: {0}", SpinSpeed);
    Log::Info("Music: {0}", PlayMusic);
    Log::Info("Volume: {0}", MusicVolume);
    Log::Info("Effects: {0}", PlayEffects);
    Log::Info("Volume: {0}", EffectsVolume);
    Log::Info("FPS: {0}", FPSCounter);
    Log::Info("MEM: {0}", MemoryCounter);
    Log::Info("DEV: {0}", DeviceInfoCounter);
}

}  // namespace tilvo
