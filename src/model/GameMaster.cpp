/*
 * Fills the game's settings from the remote configuration and decides which endpoints that
 * configuration may set. Init subscribes ApplyRemoteSettings and then starts a fetch through
 * RefreshConfig; without a configuration service the same handler is called directly. A response
 * of remote origin has its keys copied into GameSettings by ReadRemoteSettings, while the other
 * origins leave the values as they stand. Each of these paths ends with remoteReady set.
 */
#include "model/GameMaster.h"

#include "engine/core/Credentials.h"
#include "engine/core/Log.h"
#include "engine/core/Services.h"
#include "engine/services/RemoteConfig.h"
#include "engine/services/ServiceUrls.h"

#include <algorithm>
#include <cctype>
#include <string>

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
// The id of the one live subscription, kept for the whole process; 0 stands for none.
int& Subscription() {
    static int id = 0;
    return id;
}

// Expects a host already in lower case and without its port, an IPv6 address still in its
// brackets, as IsAcceptableEndpoint prepares it.
bool IsLoopbackHost(std::string_view host) {
    if (host == "localhost" || host == "[::1]") return true;
    // A dotted quad 127.a.b.c in digits only: "127.evil.example" is a name, not this machine.
    int parts = 0;
    std::size_t start = 0;
    // The bound includes size() so that the empty part after a trailing dot is still looked at and
    // refused: in "127.0.0.1." the last start is 10, the length of the text.
    while (start <= host.size()) {
        // With no further dot, find gives npos and min turns it into the end of the text, which
        // makes the rest the last part.
        const std::size_t dot = std::min(host.find('.', start), host.size());
        const std::string_view part = host.substr(start, dot - start);
        // The limit of three digits comes before std::stoi, which therefore gets only digits and
        // at most 999 and cannot throw.
        if (part.empty() || part.size() > 3 || part.find_first_not_of("0123456789") != std::string_view::npos) return false;
        if (parts == 0 && part != "127") return false;
        if (std::stoi(std::string(part)) > 255) return false;
        ++parts;
        start = dot + 1;
    }
    // Short forms are refused too: "127.1" leaves the loop with 2 parts.
    return parts == 4;
}

// The configuration's endpoint under `key` when it may be used; otherwise, logged, `current`.
std::string ConfiguredEndpoint(const RemoteConfig& config, std::string_view key, const std::string& current) {
    // An absent key is no error and keeps the value in use without a log line.
    if (!config.HasKey(key)) return current;
    std::string url = config.GetString(key, current);
    if (GameMaster::IsAcceptableEndpoint(url)) return url;
    Log::WarningText("GAMEMASTER: Refused " + std::string(key) + " from the configuration (https only): " + engine::UrlForLog(url));
    return current;
}
}  // namespace

bool GameMaster::IsAcceptableEndpoint(std::string_view url, bool development) {
    const auto lower = [](std::string_view text) {
        std::string out(text);
        // std::tolower is undefined for negative values other than EOF, hence the step through
        // unsigned char for bytes above 127.
        for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return out;
    };
    // Owns the characters that rest, authority and host below are views into, so it has to live
    // until the function returns.
    const std::string text = lower(url);
    const bool https = text.starts_with("https://");
    if (!https && !(development && text.starts_with("http://"))) return false;
    std::string_view rest = std::string_view(text).substr(https ? 8 : 7);
    const std::size_t end = std::min(rest.find_first_of("/?#"), rest.size());
    std::string_view authority = rest.substr(0, end);
    if (authority.empty() || authority.find('@') != std::string_view::npos) return false;  // no user:password@ prefix
    // The host is restricted only for plain http, which gets this far only in a development build.
    if (https) return true;
    std::string_view host = authority;
    if (host.starts_with("[")) {
        // An IPv6 address has colons of its own, so it is cut at the bracket and not at the first
        // colon. Without a closing bracket npos + 1 wraps to 0, the host is empty and
        // IsLoopbackHost refuses it.
        host = host.substr(0, host.find(']') + 1);
    } else {
        host = host.substr(0, host.find(':'));
    }
    return IsLoopbackHost(host);
}

void GameMaster::RestoreBuiltInSettings() {
    GameSettings& settings = GameSettings::Current();
    // Assigns into the current record, so references to it stay valid; remoteReady falls back to
    // false with the rest. The two endpoints are then replaced, because the record's own defaults
    // come from the build and not from this run's ServiceUrls.
    settings = GameSettings{};
    settings.internal_analytics_endpoint = engine::ServiceUrls::Current().AnalyticsEndpoint;
    settings.internal_backend_endpoint = engine::ServiceUrls::Current().Backend;
}

void GameMaster::Init() {
    Log::Info("GameMaster Init...");
    if (auto* config = Services::Get<RemoteConfig>()) {
        // Dropping the earlier subscription keeps a repeated Init from having each response
        // applied twice. The new one is made before the fetch starts, so the handler is in place
        // when the response comes.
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
            GameSettings::Current().remoteReady = true;
            break;
        case ConfigOrigin::Cached:
            Log::Info("GAMEMASTER: No settings loaded this session; using cached values from a previous session.");
            GameSettings::Current().remoteReady = true;
            break;
        case ConfigOrigin::Remote:
            Log::Info("GAMEMASTER: New settings loaded this session; update values accordingly.");
            ReadRemoteSettings();
            break;
    }
}

void GameMaster::ReadRemoteSettings() {
    const RemoteConfig* config = Services::Get<RemoteConfig>();
    // A reference to the live record: each value below is visible to readers of
    // GameSettings::Current() as soon as it is assigned.
    GameSettings& settings = GameSettings::Current();
    if (config) {
        settings.assignmentId = config->AssignmentId();
        // The fallback here is a fixed false, so a configuration without this key switches the
        // setting off; the settings below pass their present value and keep it when their key is
        // absent.
        settings.playfab = config->GetBool("3p.playfab", false);
        settings.engine_analytics = config->GetBool("3p.engine_analytics", settings.engine_analytics);
        settings.internal_analytics = config->GetBool("feature.internal_analytics", settings.internal_analytics);
        settings.internal_analytics_endpoint = ConfiguredEndpoint(*config, "feature.internal_analytics.endpoint", settings.internal_analytics_endpoint);
        settings.internal_backend = config->GetBool("feature.internal_backend", settings.internal_backend);
        settings.internal_backend_endpoint = ConfiguredEndpoint(*config, "feature.internal_backend.endpoint", settings.internal_backend_endpoint);
        settings.default_theme_id = config->GetString("default.theme", settings.default_theme_id);
    }
    Log::InfoText("GameConfig Assignment ID: " + engine::ReplyForLog(settings.assignmentId));
    Log::Info("Playfab: {0}", settings.playfab);
    Log::Info("Engine Analytics: {0}", settings.engine_analytics);
    Log::Info("Internal Analytics: {0}", settings.internal_analytics);
    Log::InfoText("Endpoint: " + settings.internal_analytics_endpoint);
    Log::Info("Internal Backend: {0}", settings.internal_backend);
    Log::InfoText("Endpoint: " + settings.internal_backend_endpoint);
    Log::InfoText("Default Theme: " + settings.default_theme_id);
    // Set after the values, so code that waits for the flag on this thread finds them in place; it
    // is set without a configuration service as well.
    settings.remoteReady = true;
}

}  // namespace tilvo
