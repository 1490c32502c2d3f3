/*
 * Passes each analytics call on to the sinks in one list, with the arguments unchanged. Init fills
 * that list and has to come first: until then it is empty and the other calls do nothing. The
 * sinks run one after another inside the call, so a slow one holds up the caller.
 */
#include "analytics/AnalyticsComposite.h"

#include "analytics/EngineAnalytics.h"
#include "analytics/InternalAnalytics.h"
#include "engine/core/Log.h"

namespace tilvo {

// Call it once: the sinks are appended without clearing the list, so a second call would send
// events twice.
bool AnalyticsComposite::Init() {
    engine::Log::InfoText("Enabling Engine Analytics...");
    concrete.push_back(std::make_unique<EngineAnalytics>());
    engine::Log::InfoText("Enabling Internal Analytics...");
    concrete.push_back(std::make_unique<InternalAnalytics>());
    // The sinks' results are dropped. InternalAnalytics returns false when it finds no web helper,
    // yet stays in the list.
    for (auto& sink : concrete) sink->Init();
    return true;
}

// The sinks stay in the list afterwards, so a later event would still reach them.
void AnalyticsComposite::Deinit() {
    for (auto& sink : concrete) sink->Deinit();
}

void AnalyticsComposite::AppStart() {
    for (auto& sink : concrete) sink->AppStart();
}

void AnalyticsComposite::GameStart(const std::string& boardId, const std::string& themeId, const std::string& mode) {
    for (auto& sink : concrete) sink->GameStart(boardId, themeId, mode);
}

void AnalyticsComposite::GameResume(const std::string& boardId, const std::string& themeId, const std::string& mode) {
    for (auto& sink : concrete) sink->GameResume(boardId, themeId, mode);
}

void AnalyticsComposite::GameAbort(const std::string& boardId, const std::string& themeId, const std::string& mode,
                                   float elapsed, int matches, int moves, std::int64_t score, int matchStreak) {
    for (auto& sink : concrete) sink->GameAbort(boardId, themeId, mode, elapsed, matches, moves, score, matchStreak);
}

void AnalyticsComposite::GameEnd(const std::string& boardId, const std::string& themeId, const std::string& mode,
                                 float elapsed, int matches, int moves, std::int64_t score, int matchStreak) {
    for (auto& sink : concrete) sink->GameEnd(boardId, themeId, mode, elapsed, matches, moves, score, matchStreak);
}

void AnalyticsComposite::Options() {
    for (auto& sink : concrete) sink->Options();
}

}  // namespace tilvo
