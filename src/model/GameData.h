// The record of one game: board, theme, mode, counters, score and the pieces. Saved with the
// local save, so a game in progress survives the app being closed.
#pragma once

#include "engine/core/Record.h"
#include "model/PieceData.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace tilvo {

using PieceMap = engine::RecordMap<PieceData>;

class GameData {
public:
    static constexpr std::string_view ClassName = "GameData";

    GameData();

    std::string boardId;
    std::string themeId;
    std::string mode;
    float elapsedTime = 0;
    std::int32_t moves = 0;
    std::int32_t matches = 0;
    std::int32_t totalMatches = 0;
    std::int32_t matchStreak = 0;
    std::int32_t mismatchStreak = 0;
    std::int32_t bestMatchStreak = 0;
    std::int32_t score = 0;
    std::unique_ptr<PieceMap> pieces;  // null only in a record loaded without its dictionary

    template <class Self, class Visit>
    static void Fields(Self& self, Visit&& field) {
        field("boardId", self.boardId);
        field("themeId", self.themeId);
        field("mode", self.mode);
        field("elapsedTime", self.elapsedTime);
        field("moves", self.moves);
        field("matches", self.matches);
        field("totalMatches", self.totalMatches);
        field("matchStreak", self.matchStreak);
        field("mismatchStreak", self.mismatchStreak);
        field("bestMatchStreak", self.bestMatchStreak);
        field("score", self.score);
        field("pieces", self.pieces);
    }

    void Reset();
    // What makes this record one no game can reach, or "" when it is sound: counters out of range
    // or disagreeing with each other or with the board's pairs (for the boards of the rules), a time
    // that is not a finite non-negative number, pieces or pictures that do not make up the pairs. A
    // record without pieces is never continued, so only its time and counters are checked.
    // A piece's picture is a place in the theme's list, which may be far longer than the board has
    // pairs: it is held to `themePictures`, the most the game's theme can have (0: not known, then
    // only a negative place breaks the rules; the board's restore refuses one past the theme).
    std::string RuleBreak(int themePictures) const;
    bool AddPieceData(const std::string& name, int index, bool matched);  // false for a name already present
    bool UpdatePieceData(const std::string& name, bool matched);         // false for an unknown name
    void Dump() const;
};

}  // namespace tilvo
