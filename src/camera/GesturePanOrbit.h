// Turns the orbiter (the camera) around the target (the board) with a one-finger drag, zooms it
// with a pinch and, where configured, pans it. Coasts after release and keeps its distance
// between a minimum and a maximum.
#pragma once

#include "engine/gestures/PanGestureRecognizer.h"
#include "engine/gestures/ScaleGestureRecognizer.h"
#include "engine/gestures/TapGestureRecognizer.h"
#include "engine/physics/BoxCollider.h"
#include "engine/scene/Component.h"
#include "engine/scene/MathTypes.h"

#include <functional>
#include <memory>
#include <vector>

namespace tilvo {

enum class PanOrbitMovementType { Orbit = 0, Pan = 1, OrbitWithTwoFingerPan = 2 };

class GesturePanOrbit : public engine::Component {
public:
    GesturePanOrbit();
    ~GesturePanOrbit() override;

    engine::Transform* OrbitTarget = nullptr;
    engine::Transform* Orbiter = nullptr;
    bool LookAtTarget = true;
    engine::BoxCollider* ClampBounds = nullptr;
    float MinimumDistance = 5;
    float MaximumDistance = 1000;
    float ZoomSpeed = 20;
    float ZoomLookAtSpeed = 1;
    float ZoomThresholdUnits = 0.15f;
    float OrbitXSpeed = -30;
    float OrbitXMaxDegrees = 0;
    PanOrbitMovementType XAxisMovementType = PanOrbitMovementType::Orbit;
    float OrbitXPanSpeed = 1;
    float OrbitXPanLimit = 100;
    float OrbitYSpeed = -30;
    float OrbitYMaxDegrees = 0;
    PanOrbitMovementType YAxisMovementType = PanOrbitMovementType::Orbit;
    float OrbitYPanSpeed = 1;
    float OrbitYPanLimit = 100;
    bool AllowOrbitWhileZooming = true;
    bool AllowMovementOnBothAxisSimultaneously = true;
    float OrbitInertia = 0.925f;
    engine::Vector3 OrbitMaximumSize{0, 0, 0};
    bool RequireOrbitGesturesToStartOnTarget = false;

    // Keys and pads: W/A/S/D or the right stick turn the board as a drag at KeyOrbitPixelsPerSecond
    // would, +/- or the triggers zoom at KeyZoomSpeed; both go through the same orbit, zoom, clamp
    // and coasting as the gestures. KeysSuspended (when set and true) leaves the keys to others.
    float KeyOrbitPixelsPerSecond = 600;
    float KeyZoomSpeed = 6;  // units per second while a zoom key is held
    std::function<bool()> KeysSuspended;
    // Reduced motion: nothing coasts after a drag, a pinch or a key is let go.
    bool ReducedMotion = false;
    static constexpr float StickDeadZone = 0.2f;

    engine::ScaleGestureRecognizer* ScaleGesture() const { return _scaleGesture.get(); }
    engine::PanGestureRecognizer* PanGesture() const { return _panGesture.get(); }
    engine::TapGestureRecognizer* TapGesture() const { return _tapGesture.get(); }

    // Raised when a tap that started on the target ends.
    int AddOrbitTargetTapped(std::function<void()> handler);
    void RemoveOrbitTargetTapped(int id);

    // Inspection for tests and the options screen.
    float XDegrees() const { return xDegrees; }
    float YDegrees() const { return yDegrees; }
    engine::Vector2 PanVelocity() const { return panVelocity; }
    float CurrentZoomSpeed() const { return zoomSpeed; }
    int LockedAxis() const { return lockedAxis; }
    void SetZoomSpeed(float speed) { zoomSpeed = speed; }

    static bool IntersectRaySphere(const engine::Vector3& rayOrigin, const engine::Vector3& rayDir,
                                   const engine::Vector3& sphereCenter, float sphereRadius, float& distanceToSphere,
                                   engine::Vector3& intersectPos);

protected:
    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override;

private:
    void KeyControl();
    float Inertia() const { return ReducedMotion ? 0.0f : OrbitInertia; }
    void UpdateOrbit(float xVelocity, float yVelocity);
    void PerformPan(const engine::Vector3& pan, float limit);
    void UpdateZoom();
    void ClampDistance(const engine::Vector3& startPos);
    bool PanGestureHasEnoughMovementOnOneAxis(float& xVelocity, float& yVelocity);
    void ScaleGesture_Updated(engine::GestureRecognizer& gesture);
    void PanGesture_Updated(engine::GestureRecognizer& gesture);
    void TapGesture_Updated(engine::GestureRecognizer& gesture);

    std::unique_ptr<engine::ScaleGestureRecognizer> _scaleGesture;
    std::unique_ptr<engine::PanGestureRecognizer> _panGesture;
    std::unique_ptr<engine::TapGestureRecognizer> _tapGesture;
    bool allowOrbitWhileZooming = false;
    int lockedAxis = 0;
    float xDegrees = 0;
    float yDegrees = 0;
    engine::Vector2 panVelocity{0, 0};
    float zoomSpeed = 0;
    engine::Vector2 _keyVelocity{0, 0};  // pixels per second the keys turned with last frame
    std::vector<std::pair<int, std::function<void()>>> _orbitTargetTapped;
    int _nextTappedId = 1;
};

}  // namespace tilvo
