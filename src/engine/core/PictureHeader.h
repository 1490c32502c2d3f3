// The one limit every picture meets before a pixel of it is decoded, whatever it comes from (the
// URL cache's thumbnails, leaderboard avatars, asset groups): read from the file's header alone,
// so a picture a few hundred kilobytes long that claims to be 16000 x 16000 is refused before it
// can take gigabytes. Only the formats whose header this reads are decoded at all.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tilvo::engine {

struct PictureLimits {
    int MaxSide = 2048;                          // pixels, either side
    std::int64_t MaxPixels = 2048 * 1024;        // width x height: 8 MiB of RGBA; a full-HD picture fits
};

class PictureHeader {
public:
    enum class Format { Unknown, Png, Jpeg };

    Format Kind = Format::Unknown;
    std::int64_t Width = 0, Height = 0;

    // The format and size the header declares; Unknown when it is neither a PNG (signature and
    // IHDR) nor a baseline or progressive JPEG with a frame header before its first scan.
    static PictureHeader Read(std::string_view bytes);

    // Empty when the size is within `limits`, else "picture of WxH beyond N pixels" (a side) or
    // "picture of WxH beyond N pixels in all".
    std::string Beyond(const PictureLimits& limits) const;
};

}  // namespace tilvo::engine
