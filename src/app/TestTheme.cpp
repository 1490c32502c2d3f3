/*
 * Draws square pictures by formula, so the same index and size give the same pixels each time. The
 * index alone picks the hue, one of eight shapes and a number of dots; GenerateTestPicture then
 * works pixel by pixel, laying stripes, shadow, shape and dots over each other in that order.
 * Shape gives a value that is negative inside the outline, and both the soft shadow and the smooth
 * edge come from it. The other two functions number the pictures from 0 and wrap them as a theme.
 */
#include "app/TestTheme.h"

#include "assets/ThemeSO.h"

#include <algorithm>
#include <cmath>

namespace tilvo {

namespace {
constexpr float Pi = 3.14159265f;

struct Rgb {
    float r, g, b;
};

// Whole turns of h are dropped, so callers may pass hue + 0.5 for the opposite colour; h must not
// be negative. For h = 0.55, s = 0.8, v = 0.62 the sector is 3 and f is 0.3, which gives about
// (0.12, 0.47, 0.62), a blue.
Rgb Hsv(float h, float s, float v) {
    h = std::fmod(h, 1.0f) * 6.0f;
    const int i = static_cast<int>(h);
    const float f = h - static_cast<float>(i);
    const float p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    switch (i % 6) {
    case 0: return {v, t, p};
    case 1: return {q, v, p};
    case 2: return {p, v, t};
    case 3: return {p, q, v};
    case 4: return {t, p, v};
    default: return {v, p, q};
    }
}

// Signed distance (negative inside) of shape `kind` at point (x, y) in -1..1.
float Shape(int kind, float x, float y) {
    // Folding x and y to their absolute values lets one quadrant's formula serve all four. The
    // triangle folds only x, as its top and bottom differ.
    const float ax = std::abs(x), ay = std::abs(y);
    switch (kind) {
    case 0: return std::hypot(x, y) - 0.55f;                                    // disc
    case 1: return std::max(ax, ay) - 0.46f;                                    // square
    case 2: return std::max(ax * 0.866f + y * 0.5f, -y) - 0.32f;                // triangle
    case 3: return (ax + ay) - 0.62f;                                           // diamond
    // The base lies at y = -0.32 and the tip at y = 0.64, where y * 0.5 reaches 0.32.
    case 4: return std::abs(std::hypot(x, y) - 0.45f) - 0.13f;                  // ring
    case 5: return std::min(std::max(ax - 0.17f, ay - 0.58f), std::max(ax - 0.58f, ay - 0.17f));  // cross
    // The outer min joins two bars; the max inside each one limits its width and its length.
    case 6: {                                                                   // star
        const float a = std::atan2(y, x), r = std::hypot(x, y);
        const float edge = 0.36f + 0.22f * std::cos(5.0f * a + Pi / 2.0f);
        // Not a true distance, but the sign is right and it is zero on the outline. The radius
        // swings between 0.14 and 0.58 five times a turn.
        return r - edge;
    }
    default: {                                                                  // hexagon
        const float k = std::max(ax * 0.866f + ay * 0.5f, ay);
        return k - 0.52f;
    }
    }
}
}  // namespace

engine::Image GenerateTestPicture(int index, int size) {
    engine::Image image;
    image.Width = image.Height = size;
    image.Rgba.resize(static_cast<std::size_t>(size) * size * 4);
    // Steps of about 0.618, wrapped at 1, keep neighbouring pictures apart in colour: indices 0, 1
    // and 2 get hues of about 0.05, 0.67 and 0.29.
    const float hue = std::fmod(static_cast<float>(index) * 0.6180339f + 0.05f, 1.0f);
    const Rgb back = Hsv(hue, 0.38f, 0.98f);
    const Rgb ink = Hsv(hue + 0.5f, 0.80f, 0.62f);
    const int kind = index % 8;
    // Index 19 gives shape 3 with two dots. Shape and dots repeat together after 48 pictures,
    // though the hue has moved on by then.
    const int dots = (index / 8) % 6;  // tells apart pictures that share a shape on large boards
    for (int py = 0; py < size; ++py) {
        for (int px = 0; px < size; ++px) {
            // Samples pixel centres in -1..1. Rows are stored from the top while y points up,
            // hence the reversed sign for y.
            const float x = (static_cast<float>(px) + 0.5f) / static_cast<float>(size) * 2.0f - 1.0f;
            const float y = 1.0f - (static_cast<float>(py) + 0.5f) / static_cast<float>(size) * 2.0f;
            const float aa = 2.0f / static_cast<float>(size);
            // Soft diagonal stripes in the background say "placeholder" at a glance.
            const float stripe = 0.5f + 0.5f * std::sin((x + y) * 9.0f);
            Rgb c{back.r - 0.05f * stripe, back.g - 0.05f * stripe, back.b - 0.05f * stripe};
            const float d = Shape(kind, x, y + (dots ? 0.08f : 0.0f));
            // The same shape moved right and down by 0.04, faded over 0.06 and darkening by a
            // quarter at most. It repeats the dots' offset so that it stays with the shape.
            const float shadow = std::clamp(0.5f - (Shape(kind, x - 0.04f, y + 0.04f + (dots ? 0.08f : 0.0f)) / 0.06f), 0.0f, 1.0f) * 0.25f;
            c = {c.r * (1 - shadow), c.g * (1 - shadow), c.b * (1 - shadow)};
            // Blends over one pixel: half ink on the outline, full ink half a pixel inside, none
            // half a pixel outside.
            const float cover = std::clamp(0.5f - d / aa, 0.0f, 1.0f);
            c = {c.r + (ink.r - c.r) * cover, c.g + (ink.g - c.g) * cover, c.b + (ink.b - c.b) * cover};
            for (int i = 0; i < dots; ++i) {
                // Centres the row on x = 0: three dots fall at -0.2, 0 and 0.2, two at -0.1 and
                // 0.1.
                const float cx = (static_cast<float>(i) - static_cast<float>(dots - 1) * 0.5f) * 0.2f;
                const float dd = std::hypot(x - cx, y + 0.78f) - 0.065f;
                const float dc = std::clamp(0.5f - dd / aa, 0.0f, 1.0f);
                c = {c.r + (ink.r - c.r) * dc, c.g + (ink.g - c.g) * dc, c.b + (ink.b - c.b) * dc};
            }
            auto* out = &image.Rgba[(static_cast<std::size_t>(py) * size + px) * 4];
            out[0] = static_cast<std::uint8_t>(std::clamp(c.r, 0.0f, 1.0f) * 255.0f);
            out[1] = static_cast<std::uint8_t>(std::clamp(c.g, 0.0f, 1.0f) * 255.0f);
            out[2] = static_cast<std::uint8_t>(std::clamp(c.b, 0.0f, 1.0f) * 255.0f);
            out[3] = 255;
        }
    }
    return image;
}

std::vector<engine::TexturePtr> GenerateTestTheme(int count, int size) {
    std::vector<engine::TexturePtr> pictures;
    pictures.reserve(static_cast<std::size_t>(count));
    // Picture i does not depend on count, so a smaller theme is the start of a larger one of the
    // same size.
    for (int i = 0; i < count; ++i) pictures.push_back(engine::Texture::Create("test-" + std::to_string(i), GenerateTestPicture(i, size)));
    return pictures;
}

std::shared_ptr<ThemeSO> GeneratedTheme(const std::string& themeId, int pictures) {
    auto theme = std::make_shared<ThemeSO>();
    theme->ThemeId = themeId;
    theme->AssetName = "Generated";
    theme->Name = "Generated";
    theme->Description = "Generated pictures";
    theme->Pictures = GenerateTestTheme(pictures);
    return theme;
}

}  // namespace tilvo
