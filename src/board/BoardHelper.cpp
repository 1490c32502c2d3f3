/*
 * Indexes the pieces of a board in the scene by name and puts theme pictures on them. Each
 * constructor first collects the pieces and then fills them in one of three ways: a random deal, a
 * deal fixed by a seed, or the pictures and open pieces of a saved game. Both deals also record
 * every placed piece in a GameData, which the third way can read back. Whether the filling
 * succeeded is kept in `_ready`. The lookups afterwards work on the same name index.
 */
#include "board/BoardHelper.h"

#include "board/PieceHelper.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "model/GameData.h"
#include "persistence/SaveManager.h"
#include "rules/DailyDeal.h"

#include <numeric>

#include <fmt/format.h>

namespace tilvo {

using engine::Log;

// Board data, theme and scene object are kept as pointers, so they must outlive this helper.
// Collecting comes first because dealing needs the piece count and finds pieces by name.
BoardHelper::BoardHelper(const BoardSO& boardData, engine::GameObject& boardObject, const ThemeSO& themeSO)
    : _boardData(&boardData), _themeSO(&themeSO), _board(&boardObject) {
    CollectPieces(boardObject.GetTransform());
    _ready = AssignRandomThemePictures();
}

// The deal is recorded in `dealInto`, not in the local save's game as the random deal does.
BoardHelper::BoardHelper(const BoardSO& boardData, engine::GameObject& boardObject, const ThemeSO& themeSO, GameData& dealInto,
                         std::uint64_t seed)
    : _boardData(&boardData), _themeSO(&themeSO), _board(&boardObject) {
    CollectPieces(boardObject.GetTransform());
    _ready = AssignSeededThemePictures(dealInto, seed);
}

BoardHelper::BoardHelper(const BoardSO& boardData, engine::GameObject& boardObject, const ThemeSO& themeData,
                         const GameData& gameData)
    : _boardData(&boardData), _themeSO(&themeData), _board(&boardObject) {
    CollectPieces(boardObject.GetTransform());
    _ready = LoadThemePictures(gameData);
}

// Walks the tree depth first. Objects without the PIECE tag are treated as containers and searched
// in turn; the children of a piece are not searched.
void BoardHelper::CollectPieces(engine::Transform& root) {
    engine::GameObject& object = root.GetGameObject();
    for (std::size_t i = 0; i < object.ChildCount(); ++i) {
        engine::GameObject& child = object.Child(i);
        if (child.CompareTag("PIECE")) {
            auto* piece = child.GetComponent<PieceHelper>();
            if (!piece) {
                Log::ErrorText("Piece without PieceHelper: " + child.Name());
            } else if (!_pieceHelpers.Add(piece->GetName(), piece)) {
                // A piece refused here or above can leave the index short of the definition's
                // count, which CanDeal then reports before any dealing.
                Log::ErrorText("Duplicate piece name: " + piece->GetName());
            }
        } else {
            CollectPieces(child.GetTransform());
        }
    }
}

PieceHelper* BoardHelper::GetPieceHelper(const std::string& name) const {
    if (auto* const* found = _pieceHelpers.Find(name)) return *found;
    Log::ErrorText("No piece named " + name + " on the board");
    return nullptr;
}

// The deals give each picture index to exactly two pieces, so the first other piece with the same
// index is the partner. Null means no other piece shares it.
PieceHelper* BoardHelper::GetMatchingPiece(const PieceHelper& pieceHelper1) const {
    for (const auto& [name, piece] : _pieceHelpers)
        if (name != pieceHelper1.GetName() && piece->GetPictureIndex() == pieceHelper1.GetPictureIndex()) return piece;
    return nullptr;
}

// Takes the first unopened piece in the index's own order, without a random draw; null once all
// are open.
PieceHelper* BoardHelper::GetRandomFreePiece() const {
    for (const auto& [name, piece] : _pieceHelpers)
        if (!piece->IsOpen()) return piece;
    return nullptr;
}

// The index counts through one face row by row, then the next. With 4 rows and 5 columns, n is 20:
// index 33 is face 1, rest 13, row 2, column 3, giving "123". The parts are joined without padding
// or separator and must match the names given to the pieces in the scene.
std::string BoardHelper::GetPieceName(int index) const {
    const int n = _boardData->Rows * _boardData->Columns;
    const int face = index / n;
    const int rest = index % n;
    return fmt::format("{}{}{}", face, rest / _boardData->Columns, rest % _boardData->Columns);
}

// Draws again until it hits an unused entry, then marks it. At least one entry must still be free,
// or the loop would not end; the picture check in CanDeal ensures that for one draw per pair.
int BoardHelper::GetRandomIndex(std::vector<bool>& filled) {
    int r = 0;
    do {
        r = engine::Random::Range(0, static_cast<int>(filled.size()));
    } while (filled[static_cast<std::size_t>(r)]);
    filled[static_cast<std::size_t>(r)] = true;
    return r;
}

// Works like GetRandomIndex, but tracks used slots by name. `count` must cover more slots than are
// already taken.
PieceHelper* BoardHelper::GetRandomFreeSlot(int count, std::map<std::string, bool>& slotMap) {
    std::string name;
    do {
        name = GetPieceName(engine::Random::Range(0, count));
    } while (slotMap.contains(name) && slotMap[name]);
    slotMap[name] = true;
    Log::InfoText("Returning RAND slot " + name);
    return GetPieceHelper(name);
}

// Each picture fills two pieces, so a board of 40 needs at least 20 pictures; extra ones are
// simply left out of the deal. The exact piece count matters because slot names are computed from
// the definition, not read from the scene.
bool BoardHelper::CanDeal() const {
    const int count = static_cast<int>(_pieceHelpers.Size());
    if (static_cast<int>(_themeSO->Pictures.size()) < count / 2) {
        Log::Error("Theme {0} has {1} pictures; the board needs {2}", _themeSO->ThemeId, _themeSO->Pictures.size(), count / 2);
        return false;
    }
    if (count != _boardData->PieceCount()) {
        Log::Error("Board {0} has {1} pieces; its definition needs {2}", _boardData->BoardId, count, _boardData->PieceCount());
        return false;
    }
    return true;
}

bool BoardHelper::AssignRandomThemePictures() {
    std::vector<bool> filled(_themeSO->Pictures.size(), false);
    std::map<std::string, bool> slotMap;
    Log::Info("Available ictures in theme: {0}", _themeSO->Pictures.size());
    const int count = static_cast<int>(_pieceHelpers.Size());
    // The draws below would never end without enough pictures or with pieces missing.
    if (!CanDeal()) return false;
    GameData& game = *SaveManager::Current().GetLocalData().Game;
    for (int pair = 0; pair < count / 2; ++pair) {
        const int p = GetRandomIndex(filled);
        Log::Info("Filling in RAND picture {0}", p);
        // The same picture goes to two slots; the slot map makes sure they are different pieces.
        for (int twice = 0; twice < 2; ++twice) {
            PieceHelper* slot = GetRandomFreeSlot(count, slotMap);
            // A computed name with no piece ends the deal; pictures placed before it stay on their
            // pieces and in the game data.
            if (!slot) return false;
            slot->SetPictureTexture(_themeSO->Pictures[static_cast<std::size_t>(p)], p);
            game.AddPieceData(slot->GetName(), p, false);
        }
    }
    return true;
}

bool BoardHelper::AssignSeededThemePictures(GameData& game, std::uint64_t seed) {
    if (!CanDeal()) return false;
    Log::Info("Dealing the daily board from seed {0}", seed);
    // The pictures in a shuffled order, the first half-count of them in pairs on the pieces in a
    // shuffled order: a function of the seed, the theme's picture count and the board alone.
    rules::DailyDeal::Random random(seed);
    std::vector<int> pictures(_themeSO->Pictures.size());
    std::iota(pictures.begin(), pictures.end(), 0);
    // Both shuffles draw from one generator, so their order is part of the result: swapping them,
    // or adding a draw between, would change the board a given seed produces.
    random.Shuffle(pictures);
    std::vector<int> slots(_pieceHelpers.Size());
    std::iota(slots.begin(), slots.end(), 0);
    random.Shuffle(slots);
    for (std::size_t i = 0; i < slots.size(); ++i) {
        // Integer division pairs the slots: entries 0 and 1 take pictures[0], entries 6 and 7 take
        // pictures[3].
        const int p = pictures[i / 2];
        PieceHelper* slot = GetPieceHelper(GetPieceName(slots[i]));
        if (!slot) return false;
        slot->SetPictureTexture(_themeSO->Pictures[static_cast<std::size_t>(p)], p);
        game.AddPieceData(slot->GetName(), p, false);
    }
    return true;
}

bool BoardHelper::LoadThemePictures(const GameData& gameData) {
    // A game with no recorded pieces has nothing to restore and counts as success.
    if (!gameData.pieces) return true;
    for (const auto& [name, data] : *gameData.pieces) {
        PieceHelper* piece = GetPieceHelper(name);
        if (!piece) return false;
        // The saved index is checked before it is used on the picture list, since the save may not
        // fit this theme.
        if (data.pictureIndex < 0 || data.pictureIndex >= _themeSO->PictureCount()) {
            Log::Error("Piece {0} has picture {1}; the theme has {2}", name, data.pictureIndex, _themeSO->PictureCount());
            return false;
        }
        piece->SetPictureTexture(_themeSO->Pictures[static_cast<std::size_t>(data.pictureIndex)], data.pictureIndex);
        // Opened only after its picture is set; unmatched pieces are left as they are.
        if (data.matched) piece->DoOpen();
    }
    return true;
}

}  // namespace tilvo
