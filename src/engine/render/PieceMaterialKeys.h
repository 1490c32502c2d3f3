// Which materials the renderers draw as pieces (one instanced call per mesh, the batch's
// pictures as layers of one texture) and the property names they read from them there. The
// game names its piece material; the engine knows none of these names.
#pragma once

#include <string>

namespace tilvo::engine {

struct PieceMaterialKeys {
    std::string shader;   // Material::Shader() of a piece; empty: every material draws with the plain lit shader
    std::string blend;    // float, 0 (face down) to 1 (the picture), clamped
    std::string picture;  // texture shown face up; none or empty: no picture
    std::string pattern;  // float, 1: the high-contrast face-down look (bold stripes); 0 or empty: the quiet one
};

}  // namespace tilvo::engine
