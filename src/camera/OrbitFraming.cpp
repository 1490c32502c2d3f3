/*
 * Finds how far the camera must stand for the board's box to fit on screen, and moves it there.
 * LateUpdate watches for a new board or a changed screen size and then calls Frame, which collects
 * the present inputs with CurrentFit and hands them to RestingDistance. That searches between the
 * two distance limits, testing each candidate by projecting the box's corners into a pixel
 * rectangle and checking it against the safe area, the fill and the keep-outs. The board and
 * screen size remembered from the last pass keep the fit from running every frame, which leaves a
 * pinch its effect.
 */
#include "camera/OrbitFraming.h"

#include "camera/GesturePanOrbit.h"
#include "engine/core/Screen.h"
#include "engine/render/Camera.h"
#include "engine/scene/GameObject.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>

namespace tilvo {

using engine::Rect;
using engine::Vector2;
using engine::Vector3;

namespace {
std::vector<Vector3> Corners(const Vector3& half) {
    std::vector<Vector3> out;
    for (const float x : {-half.x, half.x})
        for (const float y : {-half.y, half.y})
            for (const float z : {-half.z, half.z}) out.emplace_back(x, y, z);
    return out;
}

// The overlap must have both width and height, so rectangles that only share an edge do not meet.
bool Meet(const Rect& a, const Rect& b) {
    return std::min(a.Max().x, b.Max().x) > std::max(a.Min.x, b.Min.x) && std::min(a.Max().y, b.Max().y) > std::max(a.Min.y, b.Min.y);
}

Rect Grown(const Rect& r, float by) { return Rect{r.Min - Vector2(by), r.Size + Vector2(2 * by)}; }

bool Fits(const OrbitFraming::Fit& fit, float distance) {
    const auto shown = OrbitFraming::Silhouette(fit, distance);
    if (!shown) return false;
    const Rect inner{fit.safeArea.Min + Vector2(fit.margin), fit.safeArea.Size - Vector2(2 * fit.margin)};
    if (shown->Min.x < inner.Min.x || shown->Min.y < inner.Min.y || shown->Max().x > inner.Max().x || shown->Max().y > inner.Max().y) return false;
    // Fill is measured against the whole safe area, not the inset one: 0.9 of 1280 x 720 allows
    // 1152 x 648.
    if (shown->Size.x > fit.safeArea.Size.x * fit.fill || shown->Size.y > fit.safeArea.Size.y * fit.fill) return false;
    return std::none_of(fit.keepout.begin(), fit.keepout.end(), [&](const Rect& k) { return Meet(*shown, Grown(k, fit.margin)); });
}
}  // namespace

std::optional<Rect> OrbitFraming::Silhouette(const Fit& fit, float distance) {
    const Vector3 forward = fit.view * engine::VectorForward;
    const Vector3 right = fit.view * engine::VectorRight;
    const Vector3 up = fit.view * engine::VectorUp;
    // Half the view's height at depth 1, about 0.577 for 60 degrees; times the aspect it gives
    // half the width.
    const float tanV = std::tan(glm::radians(fit.verticalFieldOfView) * 0.5f);
    const float aspect = fit.screen.y > 0 ? fit.screen.x / fit.screen.y : 1.0f;
    Vector2 low{1e9f, 1e9f}, high{-1e9f, -1e9f};
    for (const Vector3& corner : Corners(fit.halfSize)) {
        const Vector3 p = corner + forward * distance;  // from the camera, which looks at the box's centre
        const float z = glm::dot(p, forward);
        // A corner level with or behind the camera has no usable projection. Fits counts the
        // missing rectangle as not fitting, so the search moves farther out.
        if (z <= 1e-3f) return std::nullopt;
        const Vector2 ndc{glm::dot(p, right) / (z * tanV * aspect), glm::dot(p, up) / (z * tanV)};
        // Maps -1..1 to 0..screen: on a 1280 wide screen, 0 lands at 640.
        const Vector2 pixel = (ndc * 0.5f + 0.5f) * fit.screen;
        low = glm::min(low, pixel);
        high = glm::max(high, pixel);
    }
    return Rect{low, high - low};
}

float OrbitFraming::RestingDistance(const Fit& fit) {
    // The floor keeps the distance above zero, and a farthest limit below the nearest is raised to
    // it.
    float lo = std::max(fit.nearest, 1e-2f), hi = std::max(lo, fit.farthest);
    if (Fits(fit, lo)) return lo;
    if (!Fits(fit, hi)) return hi;
    // Farther is smaller on screen and nearer the middle, so the fit holds from one distance on.
    for (int i = 0; i < 40; ++i) {
        // Throughout the halving lo does not fit and hi does, so the hi returned has itself passed
        // the test.
        const float mid = (lo + hi) * 0.5f;
        (Fits(fit, mid) ? hi : lo) = mid;
    }
    return hi;
}

OrbitFraming::Fit OrbitFraming::CurrentFit() const {
    Fit fit;
    const auto width = static_cast<float>(engine::Screen::Width()), height = static_cast<float>(engine::Screen::Height());
    fit.screen = {width, height};
    const engine::ScreenArea safe = engine::Screen::SafeArea();
    fit.safeArea = Rect{{static_cast<float>(safe.x), static_cast<float>(safe.y)}, {static_cast<float>(safe.width), static_cast<float>(safe.height)}};
    if (View) fit.verticalFieldOfView = View->VerticalFieldOfView();
    fit.view = RestView;
    fit.halfSize = BoardHalfSize;
    fit.fill = Fill;
    // Turns the fraction into pixels: 0.02 on 1280 x 720 gives 14.4.
    fit.margin = Margin * std::min(width, height);
    if (Keepout) fit.keepout = Keepout();
    if (Orbit) {
        // Within the orbit's limits; one of them unset (zero or less) leaves that side open.
        fit.nearest = Orbit->MinimumDistance > 0 ? Orbit->MinimumDistance : 0.5f;
        fit.farthest = Orbit->MaximumDistance > 0 ? Orbit->MaximumDistance : 1000.0f;
    }
    return fit;
}

float OrbitFraming::Frame() {
    if (!Orbit || !Orbit->Orbiter || !Orbit->OrbitTarget) return 0;
    const float distance = RestingDistance(CurrentFit());
    const Vector3 target = Orbit->OrbitTarget->Position();
    Vector3 away = Orbit->Orbiter->Position() - target;
    // With the orbiter on the target there is no direction to normalize, so it backs off along its
    // own view.
    if (glm::length(away) < 1e-4f) away = -(Orbit->Orbiter->Forward());
    Orbit->Orbiter->SetPosition(target + glm::normalize(away) * distance);
    Orbit->SetZoomSpeed(0);  // a pinch still coasting would undo the fit
    return distance;
}

std::optional<Rect> OrbitFraming::BoardOnScreen() const {
    if (!View || !Orbit || !Orbit->OrbitTarget) return std::nullopt;
    const Vector3 centre = Orbit->OrbitTarget->Position();
    Vector2 low{1e9f, 1e9f}, high{-1e9f, -1e9f};
    for (const Vector3& corner : Corners(BoardHalfSize)) {
        // The corners are added unrotated, so a turned target does not change the result.
        const Vector3 p = View->WorldToScreenPoint(centre + corner);
        if (p.z <= 0) return std::nullopt;
        low = glm::min(low, Vector2(p));
        high = glm::max(high, Vector2(p));
    }
    return Rect{low, high - low};
}

void OrbitFraming::LateUpdate() {
    if (!Orbit || !Orbit->OrbitTarget) return;
    const engine::GameObject& target = Orbit->OrbitTarget->GetGameObject();
    engine::GameObject* board = nullptr;
    for (std::size_t i = 0; i < target.ChildCount() && !board; ++i)
        if (!target.Child(i).IsDestroyed()) board = &target.Child(i);
    const Vector2 screen{static_cast<float>(engine::Screen::Width()), static_cast<float>(engine::Screen::Height())};
    // Losing the board triggers no fit, but it clears the handle below, so the next board counts
    // as new.
    const bool newBoard = board && board != _board.Get();
    _board = board ? board->GetHandle() : engine::Handle<engine::GameObject>{};
    if (!newBoard && screen == _screen) return;
    _screen = screen;
    Frame();
}

}  // namespace tilvo
