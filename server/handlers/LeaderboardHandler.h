// "/leaderboard": the score, time and moves lists of one board, mode and theme.
#pragma once

#include "server/ServiceContext.h"

namespace tilvo::server {

class LeaderboardHandler {
public:
    static void Get(const ServiceContext& ctx, const Request& req, Response& res);
};

}  // namespace tilvo::server
