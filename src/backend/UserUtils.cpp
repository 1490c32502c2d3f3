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

namespace tilvo {

using engine::Log;

void UserUtils::RebuildStatistics(const std::vector<ApiData::Score>& scores) {
    GameStatsManager& stats = GameStatsManager::Current();
    stats.Reset();
    for (const ApiData::Score& score : scores) {
        GameStats& entry = stats.SetHighScores(score.boardId, score.gamemode, score.themeId, score.score, score.score_time,
                                               score.moves, score.match_streak);
        entry.GamesStarted = score.games;
        entry.GamesCompleted = score.games;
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
    helper->StartRoutine(helper->InternalGet(url, query, [](bool error, const std::string& text) {
        Log::Info("Error: {0}; Text: {1}", error, engine::MaskCredentials(text));
        if (error) {
            Log::ErrorText("Error getting best scores: " + text);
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
        SaveManager::Current().SaveRemoteData(SaveManager::SAVE_NAME);
        TilvoUser::Current().Save();
    }));
}

}  // namespace tilvo
