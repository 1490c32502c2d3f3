// "/config" (the game's remote configuration) and "/health".
#pragma once

#include "server/ServiceContext.h"

namespace tilvo::server {

class StatusHandler {
public:
    static std::string BuildConfigReply(const Settings& settings);
    static void Config(const ServiceContext& ctx, const Request& req, Response& res);
    static void Health(const ServiceContext& ctx, const Request& req, Response& res);
};

}  // namespace tilvo::server
