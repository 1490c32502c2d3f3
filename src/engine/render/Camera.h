// A perspective camera looking along its object's forward (+z) axis. Screen points are pixels
// with the origin at the bottom left.
#pragma once

#include "engine/render/Texture.h"
#include "engine/scene/Component.h"
#include "engine/scene/MathTypes.h"
#include "engine/scene/RectTransform.h"

namespace tilvo::engine {

struct Ray {
    Vector3 Origin;
    Vector3 Direction;  // unit length
    Vector3 At(float distance) const { return Origin + Direction * distance; }
};

class Camera : public Component {
public:
    float fieldOfView = 60.0f;  // degrees; vertical, or see fitShorterSide
    // The field of view spans the viewport's shorter side: in portrait it is the horizontal
    // angle, so a scene framed for landscape keeps its width on a phone held upright.
    bool fitShorterSide = false;
    float nearClip = 0.3f;
    float farClip = 1000.0f;
    Rect viewport{{0, 0}, {1, 1}};  // normalised
    Color backgroundColor = Color::Rgba8(25, 28, 40);
    int depth = 0;

    Rect PixelRect() const;  // the viewport on the current screen
    float Aspect() const;
    float VerticalFieldOfView() const;  // degrees, as the projection uses it
    Matrix4 ViewMatrix() const;
    Matrix4 ProjectionMatrix() const;
    Ray ScreenPointToRay(const Vector2& screenPoint) const;
    Vector3 WorldToScreenPoint(const Vector3& world) const;  // z = distance along forward

    static Camera* Main();  // the enabled camera with the lowest depth in the active scene

protected:
    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace tilvo::engine
