// The pieces of the board on screen, by name: deals a new game's pictures in random pairs or
// restores a saved game's pictures and found pairs.
#pragma once

#include "assets/BoardSO.h"
#include "engine/core/OrderedMap.h"
#include "engine/scene/GameObject.h"
#include "assets/ThemeSO.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace tilvo {

class GameData;
class PieceHelper;

class BoardHelper {
public:
    // New game: deals the theme's pictures into the local save's game record.
    BoardHelper(const BoardSO& boardData, engine::GameObject& boardObject, const ThemeSO& themeSO);
    // The day's shared deal: the same pictures on the same pieces wherever `seed` is dealt (the
    // deal's own generator, never the platform's random source), written into `dealInto`.
    BoardHelper(const BoardSO& boardData, engine::GameObject& boardObject, const ThemeSO& themeSO, GameData& dealInto,
                std::uint64_t seed);
    // Continued game: restores the pictures of `gameData` and opens its found pairs.
    BoardHelper(const BoardSO& boardData, engine::GameObject& boardObject, const ThemeSO& themeData, const GameData& gameData);

    PieceHelper* GetPieceHelper(const std::string& name) const;  // logs an error for a name not on the board
    PieceHelper* GetMatchingPiece(const PieceHelper& pieceHelper1) const;
    PieceHelper* GetRandomFreePiece() const;
    std::string GetPieceName(int index) const;
    static int GetRandomIndex(std::vector<bool>& filled);

    bool Ready() const { return _ready; }  // false when dealing or restoring was refused
    std::size_t PieceCount() const { return _pieceHelpers.Size(); }
    const engine::OrderedMap<std::string, PieceHelper*>& Pieces() const { return _pieceHelpers; }

private:
    void CollectPieces(engine::Transform& root);
    PieceHelper* GetRandomFreeSlot(int count, std::map<std::string, bool>& slotMap);
    bool AssignRandomThemePictures();
    bool CanDeal() const;  // enough pictures and every piece of the definition on the board
    bool AssignSeededThemePictures(GameData& game, std::uint64_t seed);
    bool LoadThemePictures(const GameData& gameData);

    const BoardSO* _boardData;
    const ThemeSO* _themeSO;
    engine::GameObject* _board;
    engine::OrderedMap<std::string, PieceHelper*> _pieceHelpers;
    bool _ready = false;
};

}  // namespace tilvo
