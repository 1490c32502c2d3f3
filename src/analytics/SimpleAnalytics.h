// Base of the sinks that turn each call into one SimpleEvent and send it; the base only logs it.
#pragma once

#include "analytics/SimpleEvent.h"
#include "analytics/TilvoAnalytics.h"

namespace tilvo {

// Implements the game-facing calls of TilvoAnalytics on top of one overridable step. Each report
// builds its event through the private MakeEvent and ends in SendEvent, so a derived sink usually
// needs to override just SendEvent, and Init if it has something to find first. Init succeeds here
// and Deinit does nothing, since the base holds no state.
class SimpleAnalytics : public TilvoAnalytics {
public:
    SimpleAnalytics() = default;

    bool Init() override { return true; }
    void Deinit() override {}
    void AppStart() override;
    void GameStart(const std::string& boardId, const std::string& themeId, const std::string& mode) override;
    void GameResume(const std::string& boardId, const std::string& themeId, const std::string& mode) override;
    void GameAbort(const std::string& boardId, const std::string& themeId, const std::string& mode, float elapsed,
                   int matches, int moves, std::int64_t score, int matchStreak) override;
    void GameEnd(const std::string& boardId, const std::string& themeId, const std::string& mode, float elapsed,
                 int matches, int moves, std::int64_t score, int matchStreak) override;
    void Options() override;

    virtual void SendEvent(const SimpleEvent& e);

private:
    SimpleEvent MakeEvent(std::string name, std::string data) const;
};

}  // namespace tilvo
