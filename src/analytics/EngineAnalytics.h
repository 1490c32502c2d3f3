// The sink that hands game events, typed, to the engine's analytics service (when one is
// registered): game events while the engine_analytics setting is on, the options event always.
#pragma once

#include "analytics/TilvoAnalytics.h"

namespace tilvo {

class EngineAnalytics : public TilvoAnalytics {
public:
    bool Init() override { return true; }
    void Deinit() override {}
    void AppStart() override {}
    void GameStart(const std::string& boardId, const std::string& themeId, const std::string& mode) override;
    void GameResume(const std::string& boardId, const std::string& themeId, const std::string& mode) override;
    void GameAbort(const std::string& boardId, const std::string& themeId, const std::string& mode, float elapsed,
                   int matches, int moves, std::int64_t score, int matchStreak) override;
    void GameEnd(const std::string& boardId, const std::string& themeId, const std::string& mode, float elapsed,
                 int matches, int moves, std::int64_t score, int matchStreak) override;
    void Options() override;
};

}  // namespace tilvo
