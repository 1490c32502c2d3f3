/*
 * Builds, resets and logs the local tree. Reset works in memory only, and afterwards all five
 * sub-record pointers are set, even those a loaded save lacked.
 */
#include "persistence/LocalData.h"

#include "engine/core/Log.h"

namespace tilvo {

using engine::Log;

LocalData::LocalData()
    : Metadata(std::make_unique<SaveMetadata>()),
      Game(std::make_unique<GameData>()),
      Settings(std::make_unique<SettingsData>()),
      DailyGame(std::make_unique<GameData>()),
      Daily(std::make_unique<DailyData>()) {}

void LocalData::Reset() {
    Log::Info("RESETTING SAVE DATA!!!");
    // An existing sub-record is reset in place, so references to it stay valid; only a null one is
    // allocated.
    if (Metadata) {
        Metadata->Reset();
    } else {
        Metadata = std::make_unique<SaveMetadata>();
    }
    if (Game) {
        Game->Reset();
    } else {
        Game = std::make_unique<GameData>();
    }
    if (Settings) {
        Settings->Reset();
    } else {
        Settings = std::make_unique<SettingsData>();
    }
    Themes.clear();
    Scores.clear();
    if (DailyGame) {
        DailyGame->Reset();
    } else {
        DailyGame = std::make_unique<GameData>();
    }
    if (Daily) {
        Daily->Reset();
    } else {
        Daily = std::make_unique<DailyData>();
    }
}

// Null sub-records are skipped, so a partly filled tree can be logged; the theme labels and the
// daily records are left out.
void LocalData::Dump() const {
    if (Metadata) Metadata->Dump();
    if (Game) Game->Dump();
    if (Settings) Settings->Dump();
    for (const ThemeData& theme : Themes) theme.Dump();
    for (const ScoreData& score : Scores) score.Dump();
}

}  // namespace tilvo
