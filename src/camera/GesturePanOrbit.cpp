// [SECTION] lifecycle and subscribers  [SECTION] orbit, pan and zoom  [SECTION] gesture notifications
#include "camera/GesturePanOrbit.h"

#include "engine/core/Time.h"
#include "engine/gestures/DeviceInfo.h"
#include "engine/gestures/GestureSystem.h"
#include "engine/input/Input.h"
#include "engine/physics/Bounds.h"
#include "engine/render/Camera.h"
#include "engine/scene/GameObject.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>

namespace tilvo {

using engine::GestureRecognizer;
using engine::Vector3;
using engine::Input;
using engine::KeyCode;
using engine::PadAxis;
using engine::Time;
using engine::Vector2;

namespace {
constexpr float CoastStop = 0.01f;  // the zoom's threshold, for the coasting turn too
}

// ---------------------------------------------------------------- [SECTION] lifecycle and subscribers
GesturePanOrbit::GesturePanOrbit() = default;

GesturePanOrbit::~GesturePanOrbit() = default;

// Returns the id that RemoveOrbitTargetTapped takes. The counter only goes up, so an id is not
// given to a later handler after its removal.
int GesturePanOrbit::AddOrbitTargetTapped(std::function<void()> handler) {
    _orbitTargetTapped.emplace_back(_nextTappedId, std::move(handler));
    return _nextTappedId++;
}

void GesturePanOrbit::RemoveOrbitTargetTapped(int id) {
    std::erase_if(_orbitTargetTapped, [id](const auto& entry) { return entry.first == id; });
}

// The recognisers are built anew on each enable and dropped in OnDisable, so changed zoom settings
// or a new target reach them only through another enable.
void GesturePanOrbit::OnEnable() {
    _scaleGesture = std::make_unique<engine::ScaleGestureRecognizer>();
    _scaleGesture->ZoomSpeed = ZoomSpeed;
    _scaleGesture->ThresholdUnits = ZoomThresholdUnits;
    _panGesture = std::make_unique<engine::PanGestureRecognizer>();
    // The second touch is needed for the OrbitWithTwoFingerPan modes, which look for more than one
    // tracked touch.
    _panGesture->MaximumNumberOfTouchesToTrack = 2;
    _tapGesture = std::make_unique<engine::TapGestureRecognizer>();
    if (OrbitTarget) _tapGesture->SetPlatformSpecificView(&OrbitTarget->GetGameObject());
    _scaleGesture->AddStateUpdated([this](GestureRecognizer& g) { ScaleGesture_Updated(g); });
    _panGesture->AddStateUpdated([this](GestureRecognizer& g) { PanGesture_Updated(g); });
    _tapGesture->AddStateUpdated([this](GestureRecognizer& g) { TapGesture_Updated(g); });
    // The tap is tied to the target whenever there is one; pan and scale may start elsewhere
    // unless this flag is set.
    if (RequireOrbitGesturesToStartOnTarget && OrbitTarget) {
        _scaleGesture->SetPlatformSpecificView(&OrbitTarget->GetGameObject());
        _panGesture->SetPlatformSpecificView(&OrbitTarget->GetGameObject());
    }
    if (LookAtTarget && Orbiter && OrbitTarget) Orbiter->LookAt(OrbitTarget->Position());
    if (auto* system = engine::GestureSystem::Current()) {
        system->Register(*_scaleGesture);
        system->Register(*_panGesture);
        system->Register(*_tapGesture);
    }
    // Re-applied on the first frame, as the public flag may differ from what the recognisers have.
    allowOrbitWhileZooming = false;
}

void GesturePanOrbit::OnDisable() {
    // The system was handed references to these objects, so they are unregistered before they are
    // destroyed.
    if (auto* system = engine::GestureSystem::Current()) {
        if (_scaleGesture) system->Unregister(*_scaleGesture);
        if (_panGesture) system->Unregister(*_panGesture);
        if (_tapGesture) system->Unregister(*_tapGesture);
    }
    _scaleGesture.reset();
    _panGesture.reset();
    _tapGesture.reset();
}

void GesturePanOrbit::LateUpdate() {
    if (!Orbiter || !OrbitTarget) return;
    if (AllowOrbitWhileZooming != allowOrbitWhileZooming) {
        allowOrbitWhileZooming = AllowOrbitWhileZooming;
        if (allowOrbitWhileZooming) {
            _scaleGesture->AllowSimultaneousExecution(*_panGesture);
        } else {
            _scaleGesture->DisallowSimultaneousExecution(*_panGesture);
        }
    }
    // Taken before any movement, so that ClampDistance sees the path of keys, coasting and zoom
    // together.
    const Vector3 startPos = Orbiter->Position();
    // Must come before UpdateOrbit: a held key clears panVelocity here, so the coasting step below
    // adds nothing to the key's own step.
    KeyControl();
    UpdateOrbit(panVelocity.x, panVelocity.y);
    UpdateZoom();
    ClampDistance(startPos);
    // Decays after use, so a new speed acts in full for one frame. With an inertia of 0.9, 100
    // becomes 90 and then 81.
    panVelocity *= Inertia();
    zoomSpeed *= Inertia();
    // As the zoom's, a coast this slow is over: what is left of it would turn the board by less
    // than a tenth of a degree in all, yet keep every frame changing for minutes.
    if (std::abs(panVelocity.x) <= CoastStop) panVelocity.x = 0;
    if (std::abs(panVelocity.y) <= CoastStop) panVelocity.y = 0;

    // An orbiter outside the bounds is brought back along its line to the target, to the point
    // where that line enters the box. If the line misses the box, the position stays as it is.
    if (ClampBounds && !ClampBounds->ContainsPoint(Orbiter->Position())) {
        const Vector3 toTarget = OrbitTarget->Position() - Orbiter->Position();
        const float length = glm::length(toTarget);
        if (length > 0) {
            const engine::Ray ray{Orbiter->Position(), toTarget / length};
            float enter = 0;
            if (ClampBounds->WorldBounds().IntersectRay(ray, enter)) Orbiter->SetPosition(ray.At(enter));
        }
    }
}

// ---------------------------------------------------------------- [SECTION] orbit, pan and zoom
void GesturePanOrbit::UpdateOrbit(float xVelocity, float yVelocity) {
    const float dt = engine::Time::DeltaTime();
    // X and Y in the orbit speeds name the axis turned about, not the direction of the drag:
    // vertical movement turns about the orbiter's right axis with OrbitXSpeed, horizontal movement
    // about the world's up with OrbitYSpeed.
    if (yVelocity != 0 && OrbitXSpeed != 0) {
        if (YAxisMovementType == PanOrbitMovementType::Pan ||
            (YAxisMovementType == PanOrbitMovementType::OrbitWithTwoFingerPan && _panGesture && _panGesture->CurrentTrackedTouches() > 1)) {
            PerformPan({0, OrbitYPanSpeed * yVelocity * dt, 0}, OrbitYPanLimit);
        } else {
            float angle = OrbitXSpeed * yVelocity * dt;
            // xDegrees is the running total of these turns. A step past the limit is shortened,
            // not refused: with a limit of 60 and a total of 55, a step of 10 becomes 5. Zero or
            // less means no limit.
            if (OrbitXMaxDegrees > 0) {
                if (xDegrees + angle > OrbitXMaxDegrees) {
                    angle = OrbitXMaxDegrees - xDegrees;
                } else if (xDegrees + angle < -OrbitXMaxDegrees) {
                    angle = -OrbitXMaxDegrees - xDegrees;
                }
            }
            xDegrees += angle;
            Orbiter->RotateAround(OrbitTarget->Position(), Orbiter->Right(), angle);
        }
    }
    if (xVelocity != 0 && OrbitYSpeed != 0) {
        if (XAxisMovementType == PanOrbitMovementType::Pan ||
            (XAxisMovementType == PanOrbitMovementType::OrbitWithTwoFingerPan && _panGesture && _panGesture->CurrentTrackedTouches() > 1)) {
            PerformPan({OrbitXPanSpeed * xVelocity * dt, 0, 0}, OrbitXPanLimit);
        } else {
            float angle = OrbitYSpeed * xVelocity * dt;
            if (OrbitYMaxDegrees > 0) {
                if (yDegrees + angle > OrbitYMaxDegrees) {
                    angle = OrbitYMaxDegrees - yDegrees;
                } else if (yDegrees + angle < -OrbitYMaxDegrees) {
                    angle = -OrbitYMaxDegrees - yDegrees;
                }
            }
            yDegrees += angle;
            // Uses the world's up rather than the orbiter's own, so turning sideways does not add
            // a tilt.
            Orbiter->RotateAround(OrbitTarget->Position(), engine::VectorUp, angle);
        }
    }
}

// A step that ends farther than `limit` from the target is undone as a whole, so the orbiter can
// stop a little short of it. A limit of zero or less is off.
void GesturePanOrbit::PerformPan(const Vector3& pan, float limit) {
    const Vector3 before = Orbiter->Position();
    Orbiter->Translate(pan);
    if (limit > 0 && glm::distance(Orbiter->Position(), OrbitTarget->Position()) > limit) Orbiter->SetPosition(before);
}

void GesturePanOrbit::UpdateZoom() {
    // Decay by a factor never quite reaches zero, so a speed this small is ended here.
    if (zoomSpeed >= -0.01f && zoomSpeed <= 0.01f) {
        zoomSpeed = 0;
        return;
    }
    const float dt = engine::Time::DeltaTime();
    if (LookAtTarget) {
        const Vector3 toTarget = OrbitTarget->Position() - Orbiter->Position();
        if (glm::length(toTarget) > 0) {
            const engine::Quaternion facing = engine::LookRotation(toTarget, Orbiter->Up());
            // Turns only part of the way each frame: a ZoomLookAtSpeed of 5 and a frame of 0.02
            // seconds cover a tenth of the remaining angle. Done before the move, which follows
            // the new forward direction.
            Orbiter->SetRotation(engine::Slerp(Orbiter->Rotation(), facing, ZoomLookAtSpeed * dt));
        }
    }
    Orbiter->SetPosition(Orbiter->Position() + Orbiter->Forward() * (zoomSpeed * dt));
}

void GesturePanOrbit::ClampDistance(const Vector3& startPos) {
    const Vector3 position = Orbiter->Position();
    // An orbiter that did not move is left alone, which also keeps the normalize below from
    // getting a zero vector. A limit of zero or less is off.
    if (position == startPos || (MinimumDistance <= 0 && MaximumDistance <= 0)) return;
    const Vector3 target = OrbitTarget->Position();
    const Vector3 offset = position - target;
    const float d = glm::length(offset);
    // Exactly on the target there is no direction to keep, so a fixed one is used to place the
    // orbiter.
    const Vector3 dir = d > 0 ? offset / d : Vector3(0, 0, -1);
    bool placed = false;
    float distanceToSphere = 0;
    Vector3 hit{0};
    const Vector3 movement = glm::normalize(position - startPos);
    // An orbiter resting on the sphere (where the clamp itself puts it) and moving outward is
    // leaving it, not inside it: without this it could never zoom back out.
    const Vector3 fromCenter = startPos - target;
    const bool leavingSurface = glm::dot(fromCenter, movement) > 0 &&
                                glm::dot(fromCenter, fromCenter) >= MinimumDistance * MinimumDistance * (1 - 1e-4f);
    // A hit at distance 0 means the frame began inside the minimum sphere, or on it and heading
    // in. The orbiter then goes to the surface on the side where its move ended. A start farther
    // out gives a positive distance and is left to the plain range check.
    if (MinimumDistance > 0 && !leavingSurface &&
        IntersectRaySphere(startPos, movement, target, MinimumDistance, distanceToSphere, hit) && distanceToSphere == 0) {
        Orbiter->SetPosition(target + dir * MinimumDistance);
        placed = true;
    } else {
        // With limits of 5 and 20, a distance of 3 becomes 5, 25 becomes 20 and 12 is not touched.
        float clamped = d;
        if (MinimumDistance > 0 && d < MinimumDistance) {
            clamped = MinimumDistance;
        } else if (MaximumDistance > 0 && d > MaximumDistance) {
            clamped = MaximumDistance;
        }
        if (clamped != d) {
            Orbiter->SetPosition(target + dir * clamped);
            placed = true;
        }
    }
    // Both speeds are dropped at a limit, or the remaining inertia would push against it in the
    // next frames.
    if (placed) {
        panVelocity = {0, 0};
        zoomSpeed = 0;
    }
}

bool GesturePanOrbit::IntersectRaySphere(const Vector3& rayOrigin, const Vector3& rayDir, const Vector3& sphereCenter,
                                         float sphereRadius, float& distanceToSphere, Vector3& intersectPos) {
    // Solves t * t + 2bt + c = 0 for the distance t along the ray, which holds only for a rayDir
    // of length 1. A positive c means the origin is outside the sphere.
    const Vector3 m = rayOrigin - sphereCenter;
    const float b = glm::dot(m, rayDir);
    const float c = glm::dot(m, m) - sphereRadius * sphereRadius;
    // No hit when the ray starts outside and points away, or when its line passes the sphere by.
    if ((c > 0 && b > 0) || b * b - c < 0) {
        distanceToSphere = 0;
        intersectPos = {0, 0, 0};
        return false;
    }
    // The nearer crossing. From (0, 0, -10) along +z to a sphere of radius 5 at the origin, b is
    // -10 and c is 75, so the distance is 10 - 5 = 5. From inside, that crossing lies behind the
    // origin and becomes 0.
    distanceToSphere = std::max(0.0f, -b - std::sqrt(b * b - c));
    intersectPos = rayOrigin + rayDir * distanceToSphere;
    return true;
}

// ---------------------------------------------------------------- [SECTION] gesture notifications
bool GesturePanOrbit::PanGestureHasEnoughMovementOnOneAxis(float& xVelocity, float& yVelocity) {
    if (AllowMovementOnBothAxisSimultaneously) return true;
    // Once set, 1 lets only horizontal and 2 only vertical movement through, even if the finger
    // changes direction; the pan's end clears it.
    if (lockedAxis == 1) {
        yVelocity = 0;
        return true;
    }
    if (lockedAxis == 2) {
        xVelocity = 0;
        return true;
    }
    const float ax = std::abs(engine::DeviceInfo::PixelsToUnits(_panGesture->DistanceX()));
    const float ay = std::abs(engine::DeviceInfo::PixelsToUnits(_panGesture->DistanceY()));
    // Compared in units, not pixels, as the threshold is. Until one axis passes it, the drag turns
    // nothing.
    if (ax <= _panGesture->ThresholdUnits && ay <= _panGesture->ThresholdUnits) return false;
    // One axis must lead by more than three to one: 0.9 by 0.2 locks to horizontal, while 0.5 by
    // 0.4 locks neither and the drag waits.
    if (ax > 3 * ay) {
        lockedAxis = 1;
        yVelocity = 0;
        return true;
    }
    if (ay > 3 * ax) {
        lockedAxis = 2;
        xVelocity = 0;
        return true;
    }
    return false;
}

void GesturePanOrbit::PanGesture_Updated(GestureRecognizer& gesture) {
    switch (gesture.GetState()) {
        case GestureRecognizer::State::Began:
            // A new drag stops the coasting left from the last one.
            panVelocity = {0, 0};
            break;
        case GestureRecognizer::State::Executing: {
            // Local copies, because the axis check sets the blocked one to zero.
            float dx = gesture.DeltaX();
            float dy = gesture.DeltaY();
            if (PanGestureHasEnoughMovementOnOneAxis(dx, dy)) UpdateOrbit(dx, dy);
            break;
        }
        case GestureRecognizer::State::Ended:
            lockedAxis = 0;
            if (Inertia() > 0) {
                // Scaled down for coasting: a release at 800 gives 8, which LateUpdate applies and
                // decays each frame.
                panVelocity = {gesture.VelocityX() * 0.01f, gesture.VelocityY() * 0.01f};
                if (OrbitXSpeed == 0) panVelocity.x = 0;
                if (OrbitYSpeed == 0) panVelocity.y = 0;
            }
            break;
        default:
            break;
    }
}

void GesturePanOrbit::ScaleGesture_Updated(GestureRecognizer& gesture) {
    // Added rather than set, so several updates before the next LateUpdate all count.
    if (gesture.GetState() == GestureRecognizer::State::Executing)
        zoomSpeed += static_cast<engine::ScaleGestureRecognizer&>(gesture).ZoomAmount();
}

void GesturePanOrbit::KeyControl() {
    const Input* input = Input::Current();
    if (!input || (KeysSuspended && KeysSuspended())) {
        // Forgotten on suspension, so a key held at that moment does not start a coast when
        // control returns.
        _keyVelocity = {0, 0};
        return;
    }
    auto held = [input](KeyCode key) { return input->GetKey(key) ? 1.0f : 0.0f; };
    auto stick = [input](PadAxis axis) {
        const float v = input->GetPadAxis(axis);
        return std::abs(v) > StickDeadZone ? v : 0.0f;
    };
    // As a finger would move: D or the stick to the right drags right, W or the stick up drags up.
    Vector2 direction{held(KeyCode::D) - held(KeyCode::A) + stick(PadAxis::RightX), held(KeyCode::W) - held(KeyCode::S) + stick(PadAxis::RightY)};
    // D together with the stick to the right would give up to 2, so each axis is held to 1 and
    // using both is no faster.
    direction = glm::clamp(direction, Vector2(-1), Vector2(1));
    const Vector2 velocity = direction * KeyOrbitPixelsPerSecond;
    if (velocity != Vector2(0, 0)) {
        // A held key is a drag in progress: one step of movement this frame.
        const float dt = Time::DeltaTime();
        // Stops any coast, so that only the key's own step turns the view.
        panVelocity = {0, 0};
        UpdateOrbit(velocity.x * dt, velocity.y * dt);
    } else if (_keyVelocity != Vector2(0, 0) && Inertia() > 0) {
        // Let go: it coasts as a released drag does.
        panVelocity = _keyVelocity * 0.01f;
        if (OrbitXSpeed == 0) panVelocity.x = 0;
        if (OrbitYSpeed == 0) panVelocity.y = 0;
    }
    // Remembered to notice the release. It is zero again after the release frame, so the coast is
    // started once and can then decay.
    _keyVelocity = velocity;

    auto trigger = [input](PadAxis axis) { return input->GetPadAxis(axis) > StickDeadZone ? 1.0f : 0.0f; };
    const float zoom = std::clamp(held(KeyCode::Plus) - held(KeyCode::Minus) + trigger(PadAxis::RightTrigger) - trigger(PadAxis::LeftTrigger), -1.0f, 1.0f);
    // Set rather than added, so a held key keeps a steady speed instead of building up. Opposite
    // keys cancel to 0 and leave the present speed to decay.
    if (zoom != 0) zoomSpeed = zoom * KeyZoomSpeed;  // then UpdateZoom, the clamp and the decay as for a pinch
}

void GesturePanOrbit::TapGesture_Updated(GestureRecognizer& gesture) {
    if (gesture.GetState() != GestureRecognizer::State::Ended) return;
    // A copy, so a handler may add or remove subscribers while the loop runs; such changes take
    // effect from the next tap.
    const auto handlers = _orbitTargetTapped;
    for (const auto& [id, handler] : handlers) handler();
}

}  // namespace tilvo
