// Keyboard-and-mouse free flight for developers: W/A/S/D or the arrows fly the target, the
// mouse turns it, Shift speeds it up, 0 logs where it is. It also logs what the flown body bumps
// into (its colliders' contacts).
#pragma once

#include "camera/ViewData.h"
#include "engine/physics/ContactListener.h"
#include "engine/scene/Component.h"
#include "engine/scene/Handle.h"
#include "engine/scene/MathTypes.h"

namespace tilvo {

class MovementControl : public engine::Component, public engine::ContactListener {
public:
    engine::Transform* target = nullptr;
    float moveSpeed = 5;
    float lookSpeed = 3;
    engine::Transform* testReference = nullptr;
    engine::Vector2 currentRotation{0, 0};
    float speedMultiplier = 1;
    bool paused = false;

    void PauseControl() { paused = true; }
    void ResumeControl() { paused = false; }
    float GetMovementSpeed() const { return moveSpeed; }
    void SetMovementSpeed(float speed) { moveSpeed = speed; }
    float GetMovementAcceleration() const { return speedMultiplier; }
    void SetMovementAcceleration(float speed) { speedMultiplier = speed; }
    ViewData GetViewData() const;
    void SetViewData(const ViewData& view);

protected:
    void Start() override;
    void Update() override;
    void OnDisable() override;

    void OnCollisionEnter(engine::BoxCollider& other) override;
    void OnCollisionStay(engine::BoxCollider& other) override;
    void OnCollisionExit(engine::BoxCollider& other) override;
    void OnTriggerEnter(engine::BoxCollider& other) override;

private:
    void Look();
    void DumpTarget() const;
    void WatchContacts();  // follows `target`, which the scene may set or change after enabling

    engine::Handle<engine::GameObject> _watchedBody;
};

}  // namespace tilvo
