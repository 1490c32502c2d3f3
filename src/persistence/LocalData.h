// Root of the local save: what belongs to this device — the game in progress, the settings, the
// theme catalogue's saved state, results kept until they can be sent and the daily deal.
#pragma once

#include "model/GameData.h"
#include "persistence/DailyData.h"
#include "persistence/SaveMetadata.h"
#include "persistence/ScoreData.h"
#include "persistence/SettingsData.h"
#include "assets/ThemeData.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tilvo {

class LocalData {
public:
    static constexpr std::string_view ClassName = "LocalData";

    LocalData();  // every sub-record with its defaults

    // Null sub-records occur only in a record loaded from a save that lacked them.
    std::unique_ptr<SaveMetadata> Metadata;
    std::unique_ptr<GameData> Game;
    std::unique_ptr<SettingsData> Settings;
    std::vector<std::string> ThemeLabels;  // asset-group labels loaded at least once
    std::vector<ThemeData> Themes;
    std::vector<ScoreData> Scores;  // results not yet sent to the backend
    // The daily game is kept apart, so one of the other modes in progress waits beside it.
    std::unique_ptr<GameData> DailyGame;
    std::unique_ptr<DailyData> Daily;

    template <class Self, class Visit>
    static void Fields(Self& self, Visit&& field) {
        field("Metadata", self.Metadata);
        field("Game", self.Game);
        field("Settings", self.Settings);
        field("ThemeLabels", self.ThemeLabels);
        field("Themes", self.Themes);
        field("Scores", self.Scores);
        field("DailyGame", self.DailyGame);
        field("Daily", self.Daily);
    }

    void Reset();  // logs; the theme labels stay
    void Dump() const;
};

}  // namespace tilvo
