// Turns downloaded picture bytes (PNG, JPEG, ...) into RGBA pixels with SDL2_image.
#pragma once

#include "engine/core/Image.h"

#include <string>
#include <string_view>

namespace tilvo::engine {

class PictureDecoder {
public:
    // True with `picture` filled; false with `error` saying why and `picture` left empty.
    static bool Decode(std::string_view bytes, Image& picture, std::string& error);
};

}  // namespace tilvo::engine
