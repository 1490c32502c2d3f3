// The game's settings in one record, with their built-in values; some are overwritten once at
// start-up from the remote configuration (GameMaster). A run hands its own record over through
// engine::Services; without one (tests, tools) the process's built-in record serves.
#pragma once

#include "BuildSettings.h"

#include <string>

namespace tilvo {

struct GameSettings {
    std::string assignmentId;
    bool playfab = false;
    bool engine_analytics = true;
    bool internal_analytics = true;
    std::string internal_analytics_endpoint = build::AnalyticsEndpoint;
    bool internal_backend = true;
    std::string internal_backend_endpoint = build::BackendUrl;
    std::string default_theme_id = "tilvo.theme.food";
    float mismatch_ui_delay = 0.75f;        // seconds two different pictures stay up
    float picture_reveal_duration = 0.4f;   // seconds of a piece's reveal
    bool remoteReady = false;               // the configuration has been applied (or given up on)

    static GameSettings& Current();  // the record the run handed over, else the built-in one
};

}  // namespace tilvo
