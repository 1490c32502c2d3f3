/*
 * Start hands every slot's material the picture of the same index as its main texture.
 */
#include "themes/PictureTheme.h"

namespace tilvo {

void PictureTheme::Start() {
    for (std::size_t i = 0; i < ITEM_COUNT; ++i) {
        Materials[i] = std::make_shared<engine::Material>(ThemeShader);
        Materials[i]->SetMainTexture(Pictures[i]);
    }
}

}  // namespace tilvo
