// Forwards every analytics call to each sink in list order: the engine sink, then the internal one.
#pragma once

#include "analytics/TilvoAnalytics.h"

#include <memory>
#include <vector>

namespace tilvo {

class AnalyticsComposite : public TilvoAnalytics {
public:
    AnalyticsComposite() = default;

    bool Init() override;  // adds and starts both sinks; always true
    void Deinit() override;
    void AppStart() override;
    void GameStart(const std::string& boardId, const std::string& themeId, const std::string& mode) override;
    void GameResume(const std::string& boardId, const std::string& themeId, const std::string& mode) override;
    void GameAbort(const std::string& boardId, const std::string& themeId, const std::string& mode, float elapsed,
                   int matches, int moves, std::int64_t score, int matchStreak) override;
    void GameEnd(const std::string& boardId, const std::string& themeId, const std::string& mode, float elapsed,
                 int matches, int moves, std::int64_t score, int matchStreak) override;
    void Options() override;

    std::vector<std::unique_ptr<TilvoAnalytics>> concrete;  // the sinks, in call order
};

}  // namespace tilvo
