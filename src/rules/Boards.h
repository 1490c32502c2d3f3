// The game's boards: six faces of Rows x Columns pieces each, as on a cube.
#pragma once

#include "rules/Difficulties.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace tilvo::rules {

struct Board {
    std::string_view BoardId;
    std::string_view Name;        // shown on the selection screen
    std::string_view Difficulty;  // a name of Difficulties; selects the base score
    std::int32_t Rows = 0;        // pieces per face; at most 10, so piece names stay unambiguous
    std::int32_t Columns = 0;

    constexpr std::int32_t Pieces() const { return Rows * Columns * 6; }
    constexpr std::int32_t Pairs() const { return Pieces() / 2; }
};

class Boards {
public:
    static constexpr Board TUTORIAL{"tilvo.board.tutorial", "Tutorial", Difficulties::TUTORIAL.Name, 1, 1};
    static constexpr Board CUBE_2X2{"tilvo.board.cube2x2", "Cube 2x2", Difficulties::NORMAL.Name, 2, 2};
    static constexpr Board CUBE_3X3{"tilvo.board.cube3x3", "Cube 3x3", Difficulties::EXPERT.Name, 3, 3};
    static constexpr Board CUBE_4X4{"tilvo.board.cube4x4", "Cube 4x4", Difficulties::HARDCORE.Name, 4, 4};
    // In the order the player is offered them; the first is the one an unknown board id plays.
    static constexpr std::array<Board, 4> ALL{CUBE_2X2, TUTORIAL, CUBE_3X3, CUBE_4X4};

    // Null for an id that is none of the game's boards.
    static constexpr const Board* Find(std::string_view boardId) {
        for (const Board& board : ALL)
            if (board.BoardId == boardId) return &board;
        return nullptr;
    }
};

}  // namespace tilvo::rules
