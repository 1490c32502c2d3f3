// Generated placeholder pictures (a shape in a colour on soft stripes) until real themes land.
#pragma once

#include "engine/core/Image.h"
#include "engine/render/Texture.h"

#include <memory>
#include <string>
#include <vector>

namespace tilvo {

class ThemeSO;

engine::Image GenerateTestPicture(int index, int size = 128);
std::vector<engine::TexturePtr> GenerateTestTheme(int count, int size = 128);
// A theme of `pictures` generated pictures (checks and benchmarks of boards bigger than the
// bundled themes serve), under `themeId`.
std::shared_ptr<ThemeSO> GeneratedTheme(const std::string& themeId, int pictures);

}  // namespace tilvo
