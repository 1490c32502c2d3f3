/*
 * Converts between world space and screen pixels for a left-handed perspective view, and tracks
 * the enabled cameras. The matrices and both point conversions work from the viewport scaled to
 * the current Screen; nothing is cached, so a resize or a moved transform counts from the next
 * call.
 */
#include "engine/render/Camera.h"

#include "engine/core/Screen.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>
#include <vector>

namespace tilvo::engine {

namespace {
std::vector<Camera*>& EnabledCameras() {
    static std::vector<Camera*> cameras;
    return cameras;
}
}  // namespace

// The list holds raw pointers, so a camera must be disabled before it is destroyed or Main would
// read a dead one.
void Camera::OnEnable() { EnabledCameras().push_back(this); }
void Camera::OnDisable() { std::erase(EnabledCameras(), this); }

// Null when no camera is enabled; on equal depth the one enabled first wins.
Camera* Camera::Main() {
    Camera* best = nullptr;
    for (Camera* c : EnabledCameras())
        if (!best || c->depth < best->depth) best = c;
    return best;
}

Rect Camera::PixelRect() const {
    const Vector2 screen{static_cast<float>(Screen::Width()), static_cast<float>(Screen::Height())};
    return Rect{viewport.Min * screen, viewport.Size * screen};
}

float Camera::Aspect() const {
    const Rect r = PixelRect();
    return r.Size.y > 0 ? r.Size.x / r.Size.y : 1.0f;
}

float Camera::VerticalFieldOfView() const {
    const float aspect = Aspect();
    if (!fitShorterSide || aspect >= 1.0f) return fieldOfView;
    // Widens the vertical angle so that the horizontal one equals fieldOfView: 60 degrees at
    // aspect 0.5 become about 98.2.
    return glm::degrees(2.0f * std::atan(std::tan(glm::radians(fieldOfView) * 0.5f) / aspect));
}

Matrix4 Camera::ViewMatrix() const {
    const Transform& t = GetTransform();
    return glm::lookAtLH(t.Position(), t.Position() + t.Forward(), t.Up());
}

Matrix4 Camera::ProjectionMatrix() const {
    return glm::perspectiveLH_NO(glm::radians(VerticalFieldOfView()), Aspect(), nearClip, farClip);
}

Ray Camera::ScreenPointToRay(const Vector2& screenPoint) const {
    const Rect r = PixelRect();
    // Maps the rect to -1..1: x = 600 in a rect 800 wide starting at 0 gives 0.5. The minimum size
    // of 1 avoids dividing by zero.
    const Vector2 ndc = (screenPoint - r.Min) / glm::max(r.Size, Vector2(1)) * 2.0f - 1.0f;
    const Matrix4 inverse = glm::inverse(ProjectionMatrix() * ViewMatrix());
    Vector4 nearPoint = inverse * Vector4(ndc, -1, 1);
    Vector4 farPoint = inverse * Vector4(ndc, 1, 1);
    nearPoint /= nearPoint.w;
    farPoint /= farPoint.w;
    const Vector3 origin = GetTransform().Position();
    return Ray{origin, glm::normalize(Vector3(farPoint) - Vector3(nearPoint))};
}

Vector3 Camera::WorldToScreenPoint(const Vector3& world) const {
    const Vector4 clip = ProjectionMatrix() * ViewMatrix() * Vector4(world, 1);
    const Rect r = PixelRect();
    // w is zero for a point level with the camera, which has no projection; it lands at the rect's
    // centre. Behind the camera the returned z is negative.
    const Vector2 ndc = clip.w != 0 ? Vector2(clip) / clip.w : Vector2(0);
    const Vector2 pixel = r.Min + (ndc * 0.5f + 0.5f) * r.Size;
    return {pixel.x, pixel.y, glm::dot(world - GetTransform().Position(), GetTransform().Forward())};
}

}  // namespace tilvo::engine
