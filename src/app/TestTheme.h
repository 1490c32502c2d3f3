// Generated placeholder pictures (a shape in a colour on soft stripes) until real themes land.
#pragma once

#include "engine/core/Image.h"
#include "engine/render/Texture.h"

#include <vector>

namespace tilvo {

engine::Image GenerateTestPicture(int index, int size = 128);
std::vector<engine::TexturePtr> GenerateTestTheme(int count, int size = 128);

}  // namespace tilvo
