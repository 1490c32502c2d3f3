// The game's boards: one object template per board, each a cube of 6 x Rows x Columns pieces
// named face-row-column, all sized to fit the same view.
#pragma once

#include "assets/BoardSO.h"

#include <memory>
#include <vector>

namespace tilvo {

// Edge of every board cube, so one camera distance suits them all (shown at half scale).
inline constexpr float BoardEdge = 4.0f;
// How far each piece stands out of the cube's faces.
inline constexpr float BoardPieceThickness = 0.24f;

// The template of a cube board with the given pieces per face (at most 10 x 10).
engine::Scene::Template CubeBoardTemplate(int rows, int columns);

std::shared_ptr<BoardSO> MakeCubeBoard(std::string boardId, std::string name, std::string difficulty, int rows,
                                       int columns);

// The rules' boards (rules/Boards.h), in their display order, each with its cube template.
std::vector<std::shared_ptr<BoardSO>> GameBoards();

}  // namespace tilvo
