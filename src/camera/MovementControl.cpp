/*
 * Keeps yaw and pitch in currentRotation and rebuilds the target's rotation from them on every
 * unpaused Update, so a rotation set elsewhere is overwritten on the next frame. Look gathers the
 * mouse axes into that pair, and GetViewData and SetViewData read and replace it, which lets a
 * restored view carry on from its own angles. WatchContacts runs from Start and again at the top
 * of each Update, even while paused, to keep the contact registration on whichever body is
 * current; the contact callbacks just log.
 */
#include "camera/MovementControl.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/ContactSystem.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"

#include <algorithm>

namespace tilvo {

using engine::Input;
using engine::KeyCode;
using engine::Log;
using engine::ToText;
using engine::Vector3;

namespace {
float Axis(const char* name) {
    const Input* input = Input::Current();
    return input ? input->GetAxis(name) : 0.0f;
}
bool Held(KeyCode key) {
    const Input* input = Input::Current();
    return input && input->GetKey(key);
}
}  // namespace

ViewData MovementControl::GetViewData() const {
    ViewData view;
    if (target) view.position = target->Position();
    view.angles = {currentRotation.x, currentRotation.y, 0};
    return view;
}

// Position and currentRotation are replaced together, because Update continues from
// currentRotation and would otherwise turn the target back to the old angles. With no target
// nothing changes, not even the stored angles.
void MovementControl::SetViewData(const ViewData& view) {
    if (!target) return;
    Log::InfoText(ToText(target->Position()) + " => " + ToText(view.position));
    Log::InfoText(ToText(engine::ToEulerDegrees(target->Rotation())) + " => " + ToText(view.angles));
    target->SetPosition(view.position);
    currentRotation = {view.angles.x, view.angles.y};
    // Views are world placements: the same view looks the same way whatever the target hangs under.
    target->SetRotation(engine::EulerDegrees({view.angles.x, view.angles.y, 0}));
}

void MovementControl::Look() {
    currentRotation.y += Axis("Mouse X");
    // Yaw accumulates without a limit, but pitch is held to -15..15 before Update multiplies it by
    // lookSpeed. From a pitch of 14, a Mouse Y of -3 gives 17, clamped to 15; at the default
    // lookSpeed of 3 the target tilts 45 degrees.
    currentRotation.x = std::clamp(currentRotation.x - Axis("Mouse Y"), -15.0f, 15.0f);
}

void MovementControl::Start() {
    Look();
    DumpTarget();
    WatchContacts();
}

void MovementControl::WatchContacts() {
    engine::ContactSystem* contacts = engine::ContactSystem::Current();
    if (!contacts) return;
    // The flown body is the one that meets things; with no target, the component's own object.
    engine::GameObject& body = target ? target->GetGameObject() : GetGameObject();
    // Asks the contact system as well as the remembered handle, so registration is renewed both
    // when the target changes and when this listener is no longer being watched. Otherwise the
    // per-frame call ends here.
    if (_watchedBody.Get() == &body && contacts->IsWatching(*this)) return;
    contacts->Watch(body, *this);
    _watchedBody = body.GetHandle();
}

void MovementControl::OnDisable() {
    if (engine::ContactSystem* contacts = engine::ContactSystem::Current()) contacts->Unwatch(*this);
    // Forgetting the body makes the next WatchContacts register again once the component is
    // enabled.
    _watchedBody = {};
}

void MovementControl::OnCollisionEnter(engine::BoxCollider& other) { Log::InfoText(other.GetGameObject().Name()); }
void MovementControl::OnCollisionStay(engine::BoxCollider& other) { Log::InfoText("Staying in contact with " + other.GetGameObject().Name()); }
void MovementControl::OnCollisionExit(engine::BoxCollider& other) { Log::InfoText("No longer in contact with " + other.GetGameObject().Name()); }
void MovementControl::OnTriggerEnter(engine::BoxCollider& other) { Log::InfoText(engine::ToText(other)); }

void MovementControl::Update() {
    WatchContacts();
    if (!paused && target) {
        Look();
        target->SetRotation(engine::EulerDegrees({currentRotation.x * lookSpeed, lookSpeed * currentRotation.y, 0}));

        // A local copy, so Shift leaves moveSpeed itself alone. With moveSpeed 5, speedMultiplier
        // 4 and a 0.02 s frame, the step is 0.1 units, or 0.4 with Shift held; at the default
        // multiplier of 1 Shift makes no difference.
        float speed = moveSpeed;
        if (Held(KeyCode::LeftShift) || Held(KeyCode::RightShift)) speed *= speedMultiplier;
        // The first held key in this order wins; one direction per frame.
        Vector3 direction{0, 0, 0};
        if (Held(KeyCode::W) || Held(KeyCode::UpArrow)) {
            direction = engine::VectorForward;
        } else if (Held(KeyCode::S) || Held(KeyCode::DownArrow)) {
            direction = -engine::VectorForward;
        } else if (Held(KeyCode::A) || Held(KeyCode::LeftArrow)) {
            direction = -engine::VectorRight;
        } else if (Held(KeyCode::D) || Held(KeyCode::RightArrow)) {
            direction = engine::VectorRight;
        }
        if (direction != Vector3(0)) target->Translate(direction * (speed * engine::Time::DeltaTime()));

        if (testReference) testReference->SetPosition(target->Rotation() * target->Position() + target->Forward() * 10.0f);
    }
    // Outside the pause check, so the dump works while paused or without flight input. It tests
    // for a held key, so it logs on each frame until the key is released.
    if (Held(KeyCode::Alpha0)) DumpTarget();
}

void MovementControl::DumpTarget() const {
    if (!target) return;
    Log::InfoText("Position: " + ToText(target->Position()));
    Log::InfoText("LPosition: " + ToText(target->localPosition));
    Log::InfoText("Rotation: " + ToText(target->Rotation()));
    Log::InfoText("LRotation: " + ToText(target->localRotation));
    Log::InfoText("Forward/LookAt: " + ToText(target->Forward()));
    Log::InfoText("Right: " + ToText(target->Right()));
}

}  // namespace tilvo
