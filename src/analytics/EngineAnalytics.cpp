/*
 * Turns game events into named, typed values and hands them to the registered analytics service.
 * The four game events look the service up through GameEventService on each call, so a changed
 * setting or a service registered late counts from the next event. Start and end go out as
 * standard events, resume and abort as custom ones. Options takes its own path and reads its
 * values from the local save.
 */
#include "analytics/EngineAnalytics.h"

#include "analytics/AnalyticsService.h"
#include "engine/core/Services.h"
#include "model/GameMaster.h"
#include "persistence/SaveManager.h"

namespace tilvo {

namespace {

// Folds two reasons for silence, the setting being off and no service being registered, into one
// null result, so callers need a single test.
AnalyticsService* GameEventService() {
    return GameSettings::Current().engine_analytics ? engine::Services::Get<AnalyticsService>() : nullptr;
}

AnalyticsValues GameValues(const std::string& boardId, const std::string& themeId, const std::string& mode) {
    return {{"boardId", boardId}, {"themeId", themeId}, {"mode", mode}};
}

AnalyticsValues ResultValues(const std::string& boardId, const std::string& themeId, const std::string& mode,
                             float elapsed, int matches, int moves, std::int64_t score, int matchStreak) {
    AnalyticsValues values = GameValues(boardId, themeId, mode);
    // The C++ type of each number picks the variant alternative the service receives: float for
    // time, 32-bit for the counts, 64-bit for score. The values are appended, so they follow
    // boardId, themeId and mode.
    values.insert(values.end(), {{"time", elapsed},
                                 {"matches", std::int32_t{matches}},
                                 {"moves", std::int32_t{moves}},
                                 {"score", score},
                                 {"matchStreak", std::int32_t{matchStreak}}});
    return values;
}

}  // namespace

void EngineAnalytics::GameStart(const std::string& boardId, const std::string& themeId, const std::string& mode) {
    if (auto* service = GameEventService()) service->StandardEvent(AnalyticsService::Standard::GameStart, GameValues(boardId, themeId, mode));
}

void EngineAnalytics::GameResume(const std::string& boardId, const std::string& themeId, const std::string& mode) {
    if (auto* service = GameEventService()) service->CustomEvent("game_resume", GameValues(boardId, themeId, mode));
}

void EngineAnalytics::GameAbort(const std::string& boardId, const std::string& themeId, const std::string& mode,
                                float elapsed, int matches, int moves, std::int64_t score, int matchStreak) {
    if (auto* service = GameEventService())
        service->CustomEvent("game_abort", ResultValues(boardId, themeId, mode, elapsed, matches, moves, score, matchStreak));
}

void EngineAnalytics::GameEnd(const std::string& boardId, const std::string& themeId, const std::string& mode,
                              float elapsed, int matches, int moves, std::int64_t score, int matchStreak) {
    if (auto* service = GameEventService())
        service->StandardEvent(AnalyticsService::Standard::GameOver,
                               ResultValues(boardId, themeId, mode, elapsed, matches, moves, score, matchStreak));
}

void EngineAnalytics::Options() {
    // Sent whatever engine_analytics says.
    auto* service = engine::Services::Get<AnalyticsService>();
    if (!service) return;
    const SettingsData* settings = SaveManager::Current().GetLocalData().Settings.get();
    // A save without settings reports the default values. This is a named local because s may
    // refer to it until the event has been sent.
    const SettingsData defaults;
    const SettingsData& s = settings ? *settings : defaults;
    service->CustomEvent("options_change", {{"music", s.PlayMusic},
                                            {"effects", s.PlayEffects},
                                            {"mvolume", s.MusicVolume},
                                            {"evolume", s.EffectsVolume},
                                            {"spinspeed", s.SpinSpeed}});
}

}  // namespace tilvo
