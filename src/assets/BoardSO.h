// A board definition: six faces of Rows x Columns pieces, built from an object template.
#pragma once

#include "engine/render/Texture.h"
#include "engine/scene/Scene.h"

#include <string>

namespace tilvo {

class BoardSO {
public:
    std::string BoardId;
    std::string Name;
    std::string Difficulty;
    int Rows = 0;
    int Columns = 0;
    engine::Scene::Template Board;
    engine::TexturePtr Thumbnail;

    int PieceCount() const { return Rows * Columns * 6; }
    int MatchCount() const { return Rows * Columns * 6 / 2; }
};

}  // namespace tilvo
