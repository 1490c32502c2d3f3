// Every picture the game decodes meets one limit, read from its header before any pixel is
// decoded: pictures made here, real ones over a side or the pixel budget and headers that claim a
// size their bytes could never hold, in both formats the game takes.
#include "engine/net/PictureDecoder.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

using namespace tilvo::engine;

namespace {

enum class Encoding { Png, Jpeg };

// A picture of one colour, encoded as a file would hold it.
std::string Encode(int width, int height, Encoding encoding) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
    if (!surface) return {};
    SDL_FillRect(surface, nullptr, SDL_MapRGBA(surface->format, 200, 120, 40, 255));
    const auto path = std::filesystem::temp_directory_path() / ("tilvo-picture-" + std::to_string(::getpid()) + (encoding == Encoding::Png ? ".png" : ".jpg"));
    const int saved = encoding == Encoding::Png ? IMG_SavePNG(surface, path.c_str()) : IMG_SaveJPG(surface, path.c_str(), 80);
    SDL_FreeSurface(surface);
    if (saved != 0) return {};
    std::ifstream file(path, std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    std::filesystem::remove(path);
    return bytes.str();
}

void PutBigEndian(std::string& bytes, std::size_t at, std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i) bytes[at + static_cast<std::size_t>(i)] = static_cast<char>(value >> (8 * (size - 1 - i)));
}

// A real small PNG whose header claims another size, as a hostile server would send it.
std::string PngClaiming(std::uint32_t width, std::uint32_t height) {
    std::string bytes = Encode(16, 16, Encoding::Png);
    PutBigEndian(bytes, 16, width, 4);
    PutBigEndian(bytes, 20, height, 4);
    return bytes;
}

// The same for a JPEG: its frame header's size, after the segments before it.
std::string JpegClaiming(std::uint32_t width, std::uint32_t height) {
    std::string bytes = Encode(16, 16, Encoding::Jpeg);
    for (std::size_t at = 2; at + 9 < bytes.size();) {
        const auto marker = static_cast<unsigned char>(bytes[at + 1]);
        if (marker == 0xC0 || marker == 0xC2) {
            PutBigEndian(bytes, at + 5, height, 2);
            PutBigEndian(bytes, at + 7, width, 2);
            return bytes;
        }
        at += 2 + (static_cast<unsigned char>(bytes[at + 2]) << 8 | static_cast<unsigned char>(bytes[at + 3]));
    }
    return {};
}

}  // namespace

TEST(PictureDecoder, RefusesFromTheHeaderEveryPictureBeyondASideOrThePixelBudget) {
    struct Row {
        const char* name;
        std::string bytes;
        std::string error;  // empty: decodes to the size below
        int width = 0, height = 0;
    };
    const Row rows[] = {
        {"a PNG at the side limit", Encode(2048, 16, Encoding::Png), "", 2048, 16},
        {"a PNG at the pixel budget", Encode(2048, 1024, Encoding::Png), "", 2048, 1024},
        {"a JPEG within both", Encode(40, 24, Encoding::Jpeg), "", 40, 24},
        {"a PNG a pixel wider than a side may be", Encode(2049, 1, Encoding::Png), "picture of 2049x1 beyond 2048 pixels"},
        {"a tall JPEG", Encode(8, 4096, Encoding::Jpeg), "picture of 8x4096 beyond 2048 pixels"},
        {"a PNG over the pixel budget", Encode(2048, 1100, Encoding::Png), "picture of 2048x1100 beyond 2097152 pixels in all"},
        {"a JPEG over the pixel budget", Encode(1500, 1500, Encoding::Jpeg), "picture of 1500x1500 beyond 2097152 pixels in all"},
        {"a small PNG claiming 16000 x 16000", PngClaiming(16000, 16000), "picture of 16000x16000 beyond 2048 pixels"},
        {"a small JPEG claiming 8192 x 8192", JpegClaiming(8192, 8192), "picture of 8192x8192 beyond 2048 pixels"},
        {"a PNG claiming no width", PngClaiming(0, 16), "picture of 0x16 beyond 2048 pixels"},
        {"a PNG whose header lies within the limits", PngClaiming(32, 32), "Picture could not be decoded: "},
        {"a GIF, which is no format the game takes", "GIF89a" + std::string(64, '\0'), "Picture could not be decoded: not a PNG or JPEG picture"},
        {"a JPEG cut before its frame header", Encode(16, 16, Encoding::Jpeg).substr(0, 20), "Picture could not be decoded: not a PNG or JPEG picture"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_FALSE(row.bytes.empty()) << IMG_GetError();
        Image picture;
        std::string error;
        const bool decoded = PictureDecoder::Decode(row.bytes, picture, error);
        if (row.error.empty()) {
            ASSERT_TRUE(decoded) << error;
            EXPECT_EQ(picture.Width, row.width);
            EXPECT_EQ(picture.Height, row.height);
            EXPECT_EQ(picture.Rgba.size(), static_cast<std::size_t>(row.width) * static_cast<std::size_t>(row.height) * 4);
        } else {
            EXPECT_FALSE(decoded);
            EXPECT_TRUE(error.starts_with(row.error)) << error;
            EXPECT_TRUE(picture.Empty());
        }
    }
}

TEST(PictureDecoder, ScalesAPictureDownToTheSideItIsKeptAt) {
    const std::string wide = Encode(1000, 400, Encoding::Png);
    Image picture;
    std::string error;
    ASSERT_TRUE(PictureDecoder::Decode(wide, picture, error, PictureLimits{}, 500)) << error;
    EXPECT_EQ(picture.Width, 500);
    EXPECT_EQ(picture.Height, 200);
    EXPECT_EQ(picture.Rgba[0], 200);  // the colour survives the scaling
    ASSERT_TRUE(PictureDecoder::Decode(Encode(300, 20, Encoding::Jpeg), picture, error, PictureLimits{}, 500)) << error;
    EXPECT_EQ(picture.Width, 300);  // smaller ones stay as they are
}
