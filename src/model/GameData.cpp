#include "model/GameData.h"

#include "engine/core/Log.h"
#include "model/GameMaster.h"

namespace tilvo {

using engine::Log;

GameData::GameData() : pieces(std::make_unique<PieceMap>()) { Reset(); }

void GameData::Reset() {
    boardId = GameMaster::GetStartingBoard();
    themeId = GameMaster::default_theme_id;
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

bool GameData::AddPieceData(const std::string& name, int index, bool matched) {
    Log::Info("Adding piece data");
    if (!pieces) pieces = std::make_unique<PieceMap>();
    if (!pieces->Add(name, PieceData{index, matched})) {
        Log::Error("Piece data for {0} already exists", name);
        return false;
    }
    return true;
}

bool GameData::UpdatePieceData(const std::string& name, bool matched) {
    PieceData* data = pieces ? pieces->Find(name) : nullptr;
    if (!data) {
        Log::Error("No piece data for {0}", name);
        return false;
    }
    data->matched = matched;
    return true;
}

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
