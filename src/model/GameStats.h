// One statistics entry: the counts and the four best results of one board, mode and theme.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tilvo {

class GameStats {
public:
    static constexpr std::string_view ClassName = "GameStats";

    GameStats() = default;  // what a loaded save starts from
    GameStats(std::string key, std::string boardId, std::string mode, std::string themeId);

    std::string Key;  // BoardId + "_" + Mode + "_" + ThemeId
    std::string BoardId;
    std::string Mode;
    std::string ThemeId;
    std::int64_t BestScore = 0;   // 0: none yet
    float BestTime = 0;           // seconds; 0: none yet
    std::int64_t BestAt = 0;      // ticks of the last improvement by a played game
    std::int32_t BestMoves = 0;   // 0: none yet
    std::int32_t BestStreak = 0;  // 0: none yet
    std::int64_t GamesStarted = 0;
    std::int64_t GamesCompleted = 0;
    std::int64_t GamesAbandoned = 0;
    std::int64_t LastPlayedAt = 0;  // ticks of the last start, abandonment or completion

    template <class Self, class Visit>
    static void Fields(Self& self, Visit&& field) {
        field("Key", self.Key);
        field("BoardId", self.BoardId);
        field("Mode", self.Mode);
        field("ThemeId", self.ThemeId);
        field("BestScore", self.BestScore);
        field("BestTime", self.BestTime);
        field("BestAt", self.BestAt);
        field("BestMoves", self.BestMoves);
        field("BestStreak", self.BestStreak);
        field("GamesStarted", self.GamesStarted);
        field("GamesCompleted", self.GamesCompleted);
        field("GamesAbandoned", self.GamesAbandoned);
        field("LastPlayedAt", self.LastPlayedAt);
    }

    void Dump() const;
};

}  // namespace tilvo
