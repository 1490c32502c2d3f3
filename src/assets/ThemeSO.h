// A picture theme as authored content: the pictures board construction deals.
#pragma once

#include "engine/render/Texture.h"

#include <string>
#include <vector>

namespace tilvo {

class ThemeSO {
public:
    std::string AssetName;  // the asset's own object name (what the catalogue shows)
    std::string ThemeId;
    std::string Name;
    std::string Description;
    std::vector<engine::TexturePtr> Pictures;
    engine::TexturePtr Thumbnail;
    std::string ThemeShader = "Piece";

    int PictureCount() const { return static_cast<int>(Pictures.size()); }
};

}  // namespace tilvo
