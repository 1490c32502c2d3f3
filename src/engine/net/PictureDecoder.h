// Turns picture bytes (PNG or JPEG) into RGBA pixels with SDL2_image. Every picture the game shows
// is decoded here, and only after its header has passed the picture limits (PictureHeader).
#pragma once

#include "engine/core/Image.h"
#include "engine/core/PictureHeader.h"

#include <string>
#include <string_view>

namespace tilvo::engine {

class PictureDecoder {
public:
    // True with `picture` filled; false with `error` saying why and `picture` left empty. A
    // picture beyond `limits`, or in another format, is refused from its header. `fitSide` above
    // 0: a decoded picture larger than that on a side is scaled down to fit it.
    static bool Decode(std::string_view bytes, Image& picture, std::string& error, const PictureLimits& limits = {}, int fitSide = 0);
};

}  // namespace tilvo::engine
