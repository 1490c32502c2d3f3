// "/daily": the day's deal for every board; "/dailyleaderboard": a day's entries on one board.
// Daily results themselves come in through "/score" (ScoreHandler).
#pragma once

#include "server/ServiceContext.h"

namespace tilvo::server {

class DailyHandler {
public:
    static void Get(const ServiceContext& ctx, const Request& req, Response& res);
    static void Leaderboard(const ServiceContext& ctx, const Request& req, Response& res);
};

}  // namespace tilvo::server
