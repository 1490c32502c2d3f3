/*
 * Turns row and column counts into cube-shaped boards: a solid core with a thin piece on every
 * cell of its six faces. GameBoards walks the rules' list, MakeCubeBoard fills one BoardSO per
 * entry, and CubeBoardTemplate wraps the counts in a callable. No scene object exists until that
 * callable runs with a scene and a parent; it then builds the whole cube through BuildCube. Each
 * run makes a new set of objects, with one box mesh shared by the pieces.
 */
#include "app/BoardTemplates.h"

#include "board/PieceHelper.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/GameObject.h"
#include "rules/Boards.h"

#include <fmt/format.h>

#include <algorithm>

namespace tilvo {

using namespace engine;

namespace {
constexpr float PieceThickness = BoardPieceThickness;
constexpr float PieceFill = 0.93f;  // of a cell; the rest is the gap that shows the core

// Both vectors are unit length and at right angles, so their cross product in BuildCube is already
// a unit step along a row.
struct Face {
    Vector3 normal;
    Vector3 up;
};
// Front, right, back, left, top, bottom; "up" is how a person facing that side holds it.
constexpr Face Faces[6] = {{{0, 0, -1}, {0, 1, 0}}, {{1, 0, 0}, {0, 1, 0}},  {{0, 0, 1}, {0, 1, 0}},
                           {{-1, 0, 0}, {0, 1, 0}}, {{0, 1, 0}, {0, 0, 1}},  {{0, -1, 0}, {0, 0, -1}}};

GameObject& BuildCube(Scene& scene, Transform* parent, int rows, int columns) {
    GameObject& board = scene.CreateObject(fmt::format("Board{}x{}", rows, columns), parent);
    board.GetTransform().localScale = Vector3(0);  // grows in when the game shows it
    // The longer side sets the pitch, so cells stay square and the grid fits the edge both ways. A
    // 2 x 3 board gets 4 / 3 = 1.33 per cell; its two rows cover 2.67 of the 4 units, centred on
    // the face.
    const int across = std::max(rows, columns);
    const float pitch = BoardEdge / static_cast<float>(across);
    const float tile = pitch * PieceFill;

    GameObject& core = scene.CreateObject("Core", &board.GetTransform());
    auto& coreRenderer = core.AddComponent<MeshRenderer>();
    // The mesh reaches 2.072 from the centre: past the pieces' inner sides at 2.0, short of their
    // outer sides at 2.24, so it forms the floor of the gaps. The collider stops at 2.0, where the
    // pieces' colliders begin.
    coreRenderer.mesh = Mesh::Box(Vector3(BoardEdge + PieceThickness * 0.6f));
    auto coreMaterial = std::make_shared<Material>("Standard");
    coreMaterial->SetColor("Color", Color::Rgba8(28, 40, 62));
    coreRenderer.SetSharedMaterial(coreMaterial);
    coreRenderer.occluder = true;  // the far faces' pieces lie behind it
    core.AddComponent<BoxCollider>().size = Vector3(BoardEdge);

    const MeshPtr pieceMesh = Mesh::Box({tile, tile, PieceThickness}, 0.04f);
    auto pieceMaterial = std::make_shared<Material>(PieceHelper::Shader);
    pieceMaterial->SetColor("Color", Color::Rgba8(52, 132, 196));
    pieceMaterial->SetFloat(PieceHelper::Transition, 0.0f);

    for (int f = 0; f < 6; ++f) {
        const Vector3 n = Faces[f].normal;
        const Vector3 up = Faces[f].up;
        // On the front face, up (0, 1, 0) and -n (0, 0, 1) give (1, 0, 0), so columns run towards
        // +x. Swapping the operands would mirror the column order on every face.
        const Vector3 right = glm::cross(up, -n);
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < columns; ++c) {
                // The digits have no separator, so names are unique only while each index is a
                // single digit: row 1, column 11 and row 11, column 1 would both end in 111.
                GameObject& piece = scene.CreateObject(fmt::format("{}{}{}", f, r, c), &board.GetTransform());
                piece.SetTag("PIECE");
                // Centres the grid on the face: three columns land at -1, 0 and 1 pitches. The
                // subtraction for y runs the other way, which puts row 0 at the top.
                const float x = (static_cast<float>(c) - static_cast<float>(columns - 1) * 0.5f) * pitch;
                const float y = (static_cast<float>(rows - 1) * 0.5f - static_cast<float>(r)) * pitch;
                piece.GetTransform().localPosition = n * (BoardEdge * 0.5f + PieceThickness * 0.5f) + right * x + up * y;
                piece.GetTransform().localRotation = LookRotation(n, up);
                auto& renderer = piece.AddComponent<MeshRenderer>();
                renderer.mesh = pieceMesh;
                renderer.SetSharedMaterial(pieceMaterial);
                renderer.GetMaterial();  // its own instance from the start
                piece.AddComponent<BoxCollider>().size = {tile, tile, PieceThickness};
                piece.AddComponent<PieceHelper>();
            }
        }
    }
    return board;
}
}  // namespace

Scene::Template CubeBoardTemplate(int rows, int columns) {
    // The counts are captured by value, so the template can be kept and run long after this call
    // returns.
    return [rows, columns](Scene& scene, Transform* parent) -> GameObject& { return BuildCube(scene, parent, rows, columns); };
}

// The counts go both into the fields and into the template. Changing Rows or Columns on the result
// later does not change the cube that Board builds.
std::shared_ptr<BoardSO> MakeCubeBoard(std::string boardId, std::string name, std::string difficulty, int rows, int columns) {
    auto board = std::make_shared<BoardSO>();
    board->BoardId = std::move(boardId);
    board->Name = std::move(name);
    board->Difficulty = std::move(difficulty);
    board->Rows = rows;
    board->Columns = columns;
    board->Board = CubeBoardTemplate(rows, columns);
    return board;
}

std::vector<std::shared_ptr<BoardSO>> GameBoards() {
    std::vector<std::shared_ptr<BoardSO>> boards;
    for (const rules::Board& board : rules::Boards::ALL) {
        boards.push_back(MakeCubeBoard(std::string(board.BoardId), std::string(board.Name), std::string(board.Difficulty), board.Rows,
                                       board.Columns));
    }
    return boards;
}

}  // namespace tilvo
