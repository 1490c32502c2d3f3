// "/score", "/mydata", "/bestscores": results in, the account's bests out.
#pragma once

#include "server/ServiceContext.h"

namespace tilvo::server {

class ScoreHandler {
public:
    static void Submit(const ServiceContext& ctx, const Request& req, Response& res);
    static void MyData(const ServiceContext& ctx, const Request& req, Response& res);
    static void BestScores(const ServiceContext& ctx, const Request& req, Response& res);
};

}  // namespace tilvo::server
