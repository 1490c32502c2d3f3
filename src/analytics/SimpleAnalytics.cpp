/*
 * Each call that reports a moment of the game is turned here into one SimpleEvent, which has a
 * name and a query-style data string. The file-local helpers format the data, MakeEvent adds the
 * time and the user, and SendEvent passes the result on. SendEvent is virtual, so a derived sink
 * replaces the sending and keeps the event names and data built here.
 */
#include "analytics/SimpleAnalytics.h"

#include "backend/TilvoUser.h"
#include "engine/core/Credentials.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "persistence/SaveManager.h"

#include <fmt/format.h>

namespace tilvo {

using engine::Log;

namespace {

// Floats in general form with up to 7 significant digits (83.52), booleans as True/False.
std::string Number(float value) { return fmt::format("{:.7g}", value); }
std::string Bool(bool value) { return value ? "True" : "False"; }

std::string ChoiceData(const std::string& boardId, const std::string& themeId, const std::string& mode) {
    return "boardId=" + boardId + "&themeId=" + themeId + "&mode=" + mode;
}

// Starts with the same three fields as ChoiceData, so abort and end events begin like start and
// resume events. With 83.52 seconds and 12 matches the text goes on as
// "&elapsed=83.52&matches=12".
std::string ResultData(const std::string& boardId, const std::string& themeId, const std::string& mode, float elapsed,
                       int matches, int moves, std::int64_t score, int matchStreak) {
    return ChoiceData(boardId, themeId, mode) + "&elapsed=" + Number(elapsed) + "&matches=" + std::to_string(matches) +
           "&moves=" + std::to_string(moves) + "&score=" + std::to_string(score) +
           "&matchStreak=" + std::to_string(matchStreak);
}

}  // namespace

SimpleEvent SimpleAnalytics::MakeEvent(std::string name, std::string data) const {
    SimpleEvent e;
    e.Time = engine::Clock::UtcNowTicks();
    e.Name = std::move(name);
    // The user is read when the event is made, so a later change of user does not alter it.
    e.User = TilvoUser::Current().Id();
    e.Data = std::move(data);
    return e;
}

void SimpleAnalytics::SendEvent(const SimpleEvent& e) {
    // Only the log line gets the masked id; the event itself still carries the full one.
    Log::Info("EVENT {0} AT {1} USER {2}", e.Name, e.Time, engine::MaskLocalId(e.User));
    Log::InfoText("DATA " + e.Data);
}

void SimpleAnalytics::AppStart() { SendEvent(MakeEvent("app_start", "")); }

void SimpleAnalytics::GameStart(const std::string& boardId, const std::string& themeId, const std::string& mode) {
    SendEvent(MakeEvent("game_start", ChoiceData(boardId, themeId, mode)));
}

void SimpleAnalytics::GameResume(const std::string& boardId, const std::string& themeId, const std::string& mode) {
    SendEvent(MakeEvent("game_resume", ChoiceData(boardId, themeId, mode)));
}

void SimpleAnalytics::GameAbort(const std::string& boardId, const std::string& themeId, const std::string& mode,
                                float elapsed, int matches, int moves, std::int64_t score, int matchStreak) {
    SendEvent(MakeEvent("game_abort", ResultData(boardId, themeId, mode, elapsed, matches, moves, score, matchStreak)));
}

void SimpleAnalytics::GameEnd(const std::string& boardId, const std::string& themeId, const std::string& mode,
                              float elapsed, int matches, int moves, std::int64_t score, int matchStreak) {
    SendEvent(MakeEvent("game_end", ResultData(boardId, themeId, mode, elapsed, matches, moves, score, matchStreak)));
}

void SimpleAnalytics::Options() {
    const SettingsData* settings = SaveManager::Current().GetLocalData().Settings.get();
    const SettingsData defaults;
    // Without stored settings the event reports the defaults of SettingsData. That object is a
    // local because s may refer to it until the event is built.
    const SettingsData& s = settings ? *settings : defaults;
    SendEvent(MakeEvent("options_change", "music=" + Bool(s.PlayMusic) + "&effects=" + Bool(s.PlayEffects) +
                                              "&mvolume=" + Number(s.MusicVolume) + "&evolume=" + Number(s.EffectsVolume) +
                                              "&spinspeed=" + Number(s.SpinSpeed)));
}

}  // namespace tilvo
