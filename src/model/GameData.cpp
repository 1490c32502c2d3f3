/*
 * Gives a game's record its starting values, looks for contradictions in it and keeps the found
 * state of its pieces. Reset empties the piece map, AddPieceData enters pieces by name and
 * UpdatePieceData changes their flag. RuleBreak goes from the plain counters to a count over the
 * pieces, later checks relying on earlier ones, and returns the first contradiction as text.
 */
#include "model/GameData.h"

#include "engine/core/Log.h"
#include "model/GameMaster.h"
#include "rules/Boards.h"

#include <cmath>
#include <map>

namespace tilvo {

using engine::Log;

GameData::GameData() : pieces(std::make_unique<PieceMap>()) { Reset(); }

void GameData::Reset() {
    boardId = GameMaster::GetStartingBoard();
    // Read from the settings at the moment of the reset, so a default theme that arrives with the
    // remote configuration reaches only records reset after it.
    themeId = GameSettings::Current().default_theme_id;
    mode = GameMaster::GetStartingMode();
    elapsedTime = 0;
    moves = 0;
    matches = 0;
    totalMatches = 0;
    matchStreak = 0;
    mismatchStreak = 0;
    bestMatchStreak = 0;
    score = 0;
    // Cleared in place: whoever holds the map keeps holding the live one.
    if (pieces) {
        pieces->Clear();
    } else {
        pieces = std::make_unique<PieceMap>();
    }
}

std::string GameData::RuleBreak(int themePictures) const {
    // NaN compares false with everything, so the test against 0 alone would let it through.
    if (!std::isfinite(elapsedTime) || elapsedTime < 0) return "elapsed time " + fmt::format("{}", elapsedTime);
    if (moves < 0 || matches < 0 || totalMatches < 0 || matchStreak < 0 || mismatchStreak < 0 || bestMatchStreak < 0) {
        return "a negative counter";
    }
    if (matches > totalMatches) return fmt::format("matches {0} of {1}", matches, totalMatches);
    if (matches > moves) return fmt::format("matches {0} in {1} moves", matches, moves);
    if (matchStreak > matches || bestMatchStreak > matches || matchStreak > bestMatchStreak) return "streaks beyond the matches";
    // Moves that were not matches are the misses: 10 moves with 6 matches leave 4, so a mismatch
    // streak of 5 fails. The earlier check of matches against moves keeps this difference from
    // being negative.
    if (mismatchStreak > moves - matches) return "a mismatch streak beyond the mismatches";
    if (!pieces || pieces->Empty()) return {};

    // A board the rules do not know (one a catalogue adds) is held to its own pair count.
    if (const rules::Board* board = rules::Boards::Find(boardId); board && totalMatches != board->Pairs()) {
        return fmt::format("total matches {0} on a board of {1} pairs", totalMatches, board->Pairs());
    }
    // totalMatches cannot be negative by now, so the cast does not wrap; 4 pairs need 8 pieces.
    if (pieces->Size() != static_cast<std::size_t>(totalMatches) * 2) {
        return fmt::format("{0} pieces for {1} pairs", pieces->Size(), totalMatches);
    }
    // Each picture lies on exactly two pieces, both found or both not.
    std::map<std::int32_t, std::pair<int, int>> pictures;  // picture -> pieces, found pieces
    for (const auto& [name, piece] : *pieces) {
        if (piece.pictureIndex < 0 || (themePictures > 0 && piece.pictureIndex >= themePictures)) {
            return fmt::format("picture {0} out of range", piece.pictureIndex);
        }
        // The first piece with a picture creates its entry with both counts at zero.
        auto& [count, found] = pictures[piece.pictureIndex];
        ++count;
        if (piece.matched) ++found;
    }
    int foundPairs = 0;
    for (const auto& [picture, use] : pictures) {
        // Pieces and found pieces of one picture: 2 and 0 or 2 and 2 pass, 2 and 1 is a half-found
        // pair, and 4 and 4 is a picture dealt twice.
        if (use.first != 2 || (use.second != 0 && use.second != 2)) return fmt::format("picture {0} not on one pair", picture);
        if (use.second == 2) ++foundPairs;
    }
    if (foundPairs != matches) return fmt::format("{0} pairs found but {1} matches counted", foundPairs, matches);
    return {};
}

bool GameData::AddPieceData(const std::string& name, int index, bool matched) {
    Log::Info("Adding piece data");
    if (!pieces) pieces = std::make_unique<PieceMap>();
    if (!pieces->Add(name, PieceData{index, matched})) {
        Log::Error("Piece data for {0} already exists", name);
        return false;
    }
    return true;
}

// Touches only the piece's flag. The caller has to keep matches in step, or RuleBreak finds a
// different number of found pairs than matches counted.
bool GameData::UpdatePieceData(const std::string& name, bool matched) {
    PieceData* data = pieces ? pieces->Find(name) : nullptr;
    if (!data) {
        Log::Error("No piece data for {0}", name);
        return false;
    }
    data->matched = matched;
    return true;
}

// Leaves the pieces out; the streaks print in the order current, mismatch, best.
void GameData::Dump() const {
    Log::InfoText("Board: " + boardId);
    Log::InfoText("Theme: " + themeId);
    Log::InfoText("Mode: " + mode);
    Log::Info("Elapsed: {0}", elapsedTime);
    Log::Info("Moves: {0}", moves);
    Log::Info("Matches: {0}/{1}", matches, totalMatches);
    Log::Info("Streaks: {0}/{1}/{2}", matchStreak, mismatchStreak, bestMatchStreak);
    Log::Info("Score: {0}", score);
}

}  // namespace tilvo
