// A picture (or a plain colour when it has none) filling its rectangle.
#pragma once

#include "engine/render/Texture.h"
#include "engine/ui/Graphic.h"

namespace tilvo::engine {

class UiImage : public Graphic {
public:
    enum class FillMethod { None, Horizontal, Vertical, Radial };

    TexturePtr texture;         // null draws defaultTexture, or the colour alone without one
    TexturePtr defaultTexture;  // the stand-in while a picture by URL is on its way or failed
    FillMethod fillMethod = FillMethod::None;
    float fillAmount = 1.0f;  // 0..1 of the fill method
    bool preserveAspect = false;
    float cornerRadius = 0.0f;  // interface units; rounded panels and buttons
};

}  // namespace tilvo::engine
