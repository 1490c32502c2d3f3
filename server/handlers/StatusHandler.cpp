/*
 * Answers two status routes from data already at hand. BuildConfigReply lays the settings' own
 * entries over built-in defaults and returns the whole reply as text; Config sends the text kept
 * in the context, so a request costs no JSON work. Health turns the state that storage reports
 * into a JSON body and a matching HTTP status.
 */
#include "server/handlers/StatusHandler.h"

#include "server/Reply.h"

namespace tilvo::server {

std::string StatusHandler::BuildConfigReply(const Settings& settings) {
    const std::string base = settings.EffectivePublicUrl();
    Json config;
    config["3p.playfab"] = false;
    config["3p.engine_analytics"] = true;
    config["feature.internal_analytics"] = true;
    config["feature.internal_analytics.endpoint"] = base + "/downloads/images/pixel.png";
    config["feature.internal_backend"] = true;
    config["feature.internal_backend.endpoint"] = base;
    config["default.theme"] = "tilvo.theme.food";
    std::string assignment = "tilvo-default";
    // Runs after the defaults, so an entry with the same key, such as default.theme, replaces the
    // built-in value. A string assignmentId moves up beside settings; one of another type stays an
    // ordinary setting.
    for (const auto& [key, value] : settings.RemoteConfig.items()) {
        if (key == "assignmentId" && value.is_string()) assignment = value.get<std::string>();
        else config[key] = value;
    }
    Json reply = Reply::Success();
    reply["assignmentId"] = assignment;
    reply["settings"] = config;  // the shape docs/remote-config.md gives the game's configuration service
    return reply.dump();
}

void StatusHandler::Config(const ServiceContext& ctx, const Request&, Response& res) {
    res.status = 200;
    res.set_content(ctx.ConfigReply, "application/json");
}

// From what storage's calls and pings have found, so that it answers at once while storage does not.
void StatusHandler::Health(const ServiceContext& ctx, const Request&, Response& res) {
    const WatchedStorage::Health state = ctx.Store.State();
    const bool healthy = state == WatchedStorage::Health::Ok;
    Json reply = Reply::Success();
    if (!healthy) {
        reply["error"] = 1;
        reply["code"] = "HEALTH-ESTORAGE";
    }
    reply["message"] = healthy ? "ok" : state == WatchedStorage::Health::WritesFailing ? "storage writes failing" : "storage unreachable";
    reply["engine"] = ctx.Store.EngineName();
    Reply::Send(res, reply, healthy ? 200 : 503);
}

}  // namespace tilvo::server
