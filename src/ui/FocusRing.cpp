/*
 * Paints the ring pixel by pixel into an RGBA texture and hands it to the UiImage on the same
 * object. Shape() finds how far each pixel centre lies from the rounded outline, and Coverage()
 * turns that distance into shares of stroke and edge, which are then mixed into one colour. The
 * last size, radius and scale are kept, so a call that repeats them returns early.
 */
#include "ui/FocusRing.h"

#include "engine/scene/GameObject.h"
#include "engine/ui/UiImage.h"

#include <algorithm>
#include <cmath>

namespace tilvo {

using engine::Vector2;

// Each border is softened over one pixel centred on it. With stroke 8 and edge 4, distance 0 gives
// {0.5, 0}, -4 gives {1, 0}, -8 gives {0.5, 0.5} and -10 gives {0, 1}.
engine::Vector2 FocusRing::Coverage(float distance, float stroke, float edge) {
    const auto inside = [distance](float at) { return std::clamp(0.5f - (distance + at), 0.0f, 1.0f); };
    const float outer = inside(0), strokeInner = inside(stroke), edgeInner = inside(stroke + edge);
    return {outer - strokeInner, strokeInner - edgeInner};
}

void FocusRing::Shape(Vector2 pixels, float radius, float pixelsPerUnit) {
    const Vector2 size = glm::max(glm::round(pixels), Vector2(1));
    radius = std::clamp(std::round(radius), 0.0f, std::min(size.x, size.y) * 0.5f);
    auto* image = GetGameObject().GetComponent<engine::UiImage>();
    if (!image || (size == _size && radius == _radius && pixelsPerUnit == _scale && _texture)) return;
    _size = size;
    _radius = radius;
    _scale = pixelsPerUnit;
    const int w = static_cast<int>(size.x), h = static_cast<int>(size.y);
    engine::Image pixelsOut{w, h, std::vector<std::uint8_t>(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4)};
    const float stroke = std::max(1.0f, StrokeUnits * pixelsPerUnit), edge = std::max(1.0f, EdgeUnits * pixelsPerUnit);
    const Vector2 half = size * 0.5f;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Signed distance from the rounded outline (negative inside).
            const Vector2 p = glm::abs(Vector2(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f) - half) - half + Vector2(radius);
            // On 100 x 100 pixels with radius 20, the leftmost pixel halfway down has p = (19.5,
            // -29.5), so d = 19.5 + 0 - 20 = -0.5.
            const float d = glm::length(glm::max(p, Vector2(0))) + std::min(std::max(p.x, p.y), 0.0f) - radius;
            const Vector2 c = Coverage(d, stroke, edge);
            const float a = c.x * Stroke.a + c.y * Edge.a;
            std::uint8_t* out = &pixelsOut.Rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)) * 4];
            if (a <= 0) continue;
            // Dividing by a undoes the weighting, as alpha is written on its own; the skip above
            // keeps a from being zero.
            const auto channel = [&](float s, float e) { return static_cast<std::uint8_t>(std::lround((s * c.x * Stroke.a + e * c.y * Edge.a) / a * 255.0f)); };
            out[0] = channel(Stroke.r, Edge.r);
            out[1] = channel(Stroke.g, Edge.g);
            out[2] = channel(Stroke.b, Edge.b);
            out[3] = static_cast<std::uint8_t>(std::lround(std::min(1.0f, a) * 255.0f));
        }
    }
    _texture = engine::Texture::Create("FocusRing", std::move(pixelsOut));
    image->texture = _texture;
    image->color = engine::Color{1, 1, 1, 1};
}

}  // namespace tilvo
