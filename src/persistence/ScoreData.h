// One finished game's result kept on the device because it could not be sent to the backend.
// (Not the per-match points of the scoring system, which are never saved.)
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tilvo {

class ScoreData {
public:
    static constexpr std::string_view ClassName = "ScoreData";

    std::string localId;  // LocalId of the account at the time
    std::string boardId;
    std::string gameMode;
    std::string themeId;
    std::int32_t moves = 0;
    float elapsed = 0;  // seconds
    std::int32_t score = 0;
    std::int64_t scoreAt = 0;  // ticks when the result was recorded
    std::int32_t matchStreak = 0;
    std::int32_t mismatchStreak = 0;
    std::string dailyDate;  // the day a daily result was dealt for, "YYYY-MM-DD"; "" for other modes

    template <class Self, class Visit>
    static void Fields(Self& self, Visit&& field) {
        field("localId", self.localId);
        field("boardId", self.boardId);
        field("gameMode", self.gameMode);
        field("themeId", self.themeId);
        field("moves", self.moves);
        field("elapsed", self.elapsed);
        field("score", self.score);
        field("scoreAt", self.scoreAt);
        field("matchStreak", self.matchStreak);
        field("mismatchStreak", self.mismatchStreak);
        field("dailyDate", self.dailyDate);
    }

    void Dump() const;
};

}  // namespace tilvo
