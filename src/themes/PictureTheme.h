// A fixed set of 48 pictures, each with its own material built from the theme shader.
#pragma once

#include "engine/render/Material.h"
#include "engine/scene/Component.h"

#include <array>
#include <string>

namespace tilvo {

class PictureTheme : public engine::Component {
public:
    static constexpr int ITEM_COUNT = 48;

    std::array<engine::TexturePtr, ITEM_COUNT> Pictures{};
    std::string ThemeShader = "Standard";
    std::array<engine::MaterialPtr, ITEM_COUNT> Materials{};

    int GetMaterialCount() const { return ITEM_COUNT; }
    engine::MaterialPtr GetMaterialAt(int i) const { return i >= 0 && i < ITEM_COUNT ? Materials[static_cast<std::size_t>(i)] : nullptr; }

protected:
    void Start() override;
};

}  // namespace tilvo
