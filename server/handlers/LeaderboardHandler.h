// "/leaderboard": the score, time and moves lists of one board, mode and theme.
#pragma once

#include "server/JsonWriter.h"
#include "server/ServiceContext.h"

#include <vector>

namespace tilvo::server {

class LeaderboardHandler {
public:
    static void Get(const ServiceContext& ctx, const Request& req, Response& res);

    static constexpr size_t REPLY_BYTES_PER_ROW = 96;
    // One `Leaderboard` record under listKey; only the caller's own row names its account.
    static void WriteList(JsonWriter& out, const char* listKey, const ScoreKey& key, int lbType, const std::vector<LeaderboardRow>& rows,
                          int64_t caller, const std::string& callerLocalId);
};

}  // namespace tilvo::server
