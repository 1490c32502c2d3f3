/*
 * Fetches the account's best scores and replaces the statistics with them. RepairMyScores checks
 * the account, starts the request on the scene's WebHelper and returns at once; the callback later
 * rebuilds, writes the account save and has the current user save. A check that fails before the
 * rebuild leaves the statistics as they were.
 */
#include "backend/UserUtils.h"

#include "backend/ApiData.h"
#include "backend/TilvoApi.h"
#include "backend/TilvoUser.h"
#include "backend/WebHelper.h"
#include "engine/core/Credentials.h"
#include "engine/core/Log.h"
#include "engine/scene/Scene.h"
#include "engine/serialization/Json.h"
#include "stats/GameStatsManager.h"
#include "persistence/SaveManager.h"
#include "persistence/UserData.h"
#include "rules/Boards.h"
#include "rules/GameModes.h"

#include <algorithm>
#include <unordered_set>

namespace tilvo {

using engine::Log;

std::size_t UserUtils::MaxStatisticsEntries() {
    // An empty catalogue counts as one theme, so it cannot bring the limit down to zero.
    const std::size_t themes = std::max<std::size_t>(SaveManager::Current().GetLocalData().Themes.size(), 1);
    return rules::Boards::ALL.size() * rules::GameModes::ALL.size() * themes;
}

void UserUtils::RebuildStatistics(const std::vector<ApiData::Score>& scores) {
    GameStatsManager& stats = GameStatsManager::Current();
    stats.Reset();
    // No account can hold more entries than there are boards, modes and themes; a reply with more
    // would only fill the account save (and, entry by entry, the log).
    const std::size_t limit = MaxStatisticsEntries();
    // Holds the distinct board, mode and theme keys taken so far. Once the limit is reached a
    // known key is still merged and only new ones are skipped: with a limit of 2 and keys A, B, A,
    // C, the second A is merged and C raises left to 1.
    std::unordered_set<std::string> keys;
    std::size_t left = 0;
    for (const ApiData::Score& score : scores) {
        const std::string key = GameStatsManager::GetKey(score.boardId, score.gamemode, score.themeId);
        if (!keys.contains(key)) {
            if (keys.size() >= limit) {
                ++left;
                continue;
            }
            keys.insert(key);
        }
        GameStats& entry = stats.SetHighScores(score.boardId, score.gamemode, score.themeId, score.score, score.score_time,
                                               score.moves, score.match_streak);
        // Assigned, not added, so for a repeated key the game count of the last score stays.
        entry.GamesStarted = score.games;
        entry.GamesCompleted = score.games;
    }
    if (left > 0) {
        Log::Warning("HS The backend sent {0} scores beyond the {1} entries its boards, modes and themes can make; left out", left, limit);
    }
}

void UserUtils::RepairMyScores() {
    const UserData* user = SaveManager::Current().GetRemoteData().User.get();
    if (!user || !user->logged || user->error) {
        Log::WarningText("CANNOT REPAIR High Scores since NOT logged in or had ERROR...");
        return;
    }
    WebHelper* helper = WebHelper::Find();
    if (!helper) return;
    const std::string url = TilvoApi::Current().Endpoint() + "/bestscores";
    const std::string query = ApiData::BestScoresQuery(user->LocalId, user->AuthToken);
    // The callback captures nothing, so it does not depend on the account record or helper
    // pointers still being valid when the reply arrives.
    helper->StartRoutine(helper->InternalGet(url, query, [](bool error, const std::string& text) {
        Log::Info("Error: {0}; Text: {1}", error, engine::ReplyForLog(text));
        if (error) {
            Log::ErrorText("Error getting best scores: " + engine::ReplyForLog(text));
            return;
        }
        auto reply = engine::FromJson<ApiData::BestScoresResponse>(text);
        if (!reply) return;
        const ApiData::BestScoresResponse& bests = *reply.Value();
        if (bests.IsError()) {
            Log::WarningText("BestScores response returned error: " + bests.code);
            return;
        }
        RebuildStatistics(bests.scores);
        // Has to follow the rebuild, which leaves its result unsaved.
        SaveManager::Current().SaveRemoteData(SaveManager::SAVE_NAME);
        TilvoUser::Current().Save();
    }));
}

}  // namespace tilvo
