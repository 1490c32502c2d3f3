/*
 * Looks up the run's record on every call, with one process-wide record as fallback.
 */
#include "model/GameSettings.h"

#include "engine/core/Services.h"

namespace tilvo {

GameSettings& GameSettings::Current() {
    if (GameSettings* handed = engine::Services::Get<GameSettings>()) return *handed;
    static GameSettings builtIn;
    return builtIn;
}

}  // namespace tilvo
