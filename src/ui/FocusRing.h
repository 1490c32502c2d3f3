// The focus ring's look: a rounded outline (a gold stroke lined with a dark edge inside it) drawn
// for the very size and corner it is shown at, so it follows the shape of what it marks, a
// round button or a square row, crisply at any size. Drawn into the image on its own object.
#pragma once

#include "engine/render/Texture.h"
#include "engine/scene/Component.h"
#include "engine/scene/MathTypes.h"

namespace tilvo {

class FocusRing : public engine::Component {
public:
    engine::Color Stroke = engine::Color::Rgba8(255, 214, 0);
    engine::Color Edge{0.02f, 0.03f, 0.08f, 0.9f};
    float StrokeUnits = 8;  // interface units
    float EdgeUnits = 4;

    // Shapes the ring for `pixels` on screen with corners of `radius` pixels, at `pixelsPerUnit`;
    // draws again only when one of them changes.
    void Shape(engine::Vector2 pixels, float radius, float pixelsPerUnit);
    float Radius() const { return _radius; }  // pixels, as last shaped

    // Coverage of the stroke and of the edge at a point `distance` pixels from the outline
    // (negative inside), for a stroke and an edge of the given widths.
    static engine::Vector2 Coverage(float distance, float stroke, float edge);

private:
    engine::TexturePtr _texture;
    engine::Vector2 _size{0, 0};
    float _radius = -1, _scale = 0;
};

}  // namespace tilvo
