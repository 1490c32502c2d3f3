#include "model/GameMaster.h"

#include "engine/core/Log.h"
#include "engine/core/Services.h"
#include "engine/services/RemoteConfig.h"
#include "engine/services/ServiceUrls.h"

namespace tilvo {

// Each default board is the one of its difficulty.
static_assert(rules::Boards::TUTORIAL.Difficulty == GameMaster::DIFFICULTY_TUTORIAL);
static_assert(rules::Boards::CUBE_2X2.Difficulty == GameMaster::DIFFICULTY_NORMAL);
static_assert(rules::Boards::CUBE_3X3.Difficulty == GameMaster::DIFFICULTY_EXPERT);
static_assert(rules::Boards::CUBE_4X4.Difficulty == GameMaster::DIFFICULTY_HARDCORE);

using engine::ConfigOrigin;
using engine::Log;
using engine::RemoteConfig;
using engine::Services;

namespace {
int& Subscription() {
    static int id = 0;
    return id;
}
}  // namespace

void GameMaster::RestoreBuiltInSettings() {
    assignmentId.clear();
    playfab = false;
    engine_analytics = true;
    internal_analytics = true;
    internal_analytics_endpoint = engine::ServiceUrls::Current().AnalyticsEndpoint;
    internal_backend = true;
    internal_backend_endpoint = engine::ServiceUrls::Current().Backend;
    default_theme_id = "tilvo.theme.food";
    mismatch_ui_delay = 0.75f;
    picture_reveal_duration = 0.4f;
    remoteReady = false;
}

void GameMaster::Init() {
    Log::Info("GameMaster Init...");
    if (auto* config = Services::Get<RemoteConfig>()) {
        if (Subscription() != 0) config->Unsubscribe(Subscription());
        Subscription() = config->Subscribe(&GameMaster::ApplyRemoteSettings);
    }
    RefreshConfig();
}

void GameMaster::RefreshConfig() {
    auto* config = Services::Get<RemoteConfig>();
    if (!config) {
        // No service in this process: the fetch ends at once with the built-in values.
        ApplyRemoteSettings(engine::ConfigResponse{});
        return;
    }
    config->FetchConfigs(userAttributes{}, appAttributes{});
}

void GameMaster::ApplyRemoteSettings(const engine::ConfigResponse& response) {
    switch (response.Origin) {
        case ConfigOrigin::Default:
            Log::Info("GAMEMASTER: No settings loaded this session; using default values.");
            remoteReady = true;
            break;
        case ConfigOrigin::Cached:
            Log::Info("GAMEMASTER: No settings loaded this session; using cached values from a previous session.");
            remoteReady = true;
            break;
        case ConfigOrigin::Remote:
            Log::Info("GAMEMASTER: New settings loaded this session; update values accordingly.");
            ReadRemoteSettings();
            break;
    }
}

void GameMaster::ReadRemoteSettings() {
    const RemoteConfig* config = Services::Get<RemoteConfig>();
    if (config) {
        assignmentId = config->AssignmentId();
        playfab = config->GetBool("3p.playfab", false);
        engine_analytics = config->GetBool("3p.engine_analytics", engine_analytics);
        internal_analytics = config->GetBool("feature.internal_analytics", internal_analytics);
        internal_analytics_endpoint = config->GetString("feature.internal_analytics.endpoint", internal_analytics_endpoint);
        internal_backend = config->GetBool("feature.internal_backend", internal_backend);
        internal_backend_endpoint = config->GetString("feature.internal_backend.endpoint", internal_backend_endpoint);
        default_theme_id = config->GetString("default.theme", default_theme_id);
    }
    Log::InfoText("GameConfig Assignment ID: " + assignmentId);
    Log::Info("Playfab: {0}", playfab);
    Log::Info("Engine Analytics: {0}", engine_analytics);
    Log::Info("Internal Analytics: {0}", internal_analytics);
    Log::InfoText("Endpoint: " + internal_analytics_endpoint);
    Log::Info("Internal Backend: {0}", internal_backend);
    Log::InfoText("Endpoint: " + internal_backend_endpoint);
    Log::InfoText("Default Theme: " + default_theme_id);
    remoteReady = true;
}

}  // namespace tilvo
