/*
 * Turns a screen point into a camera ray and the physics hits along it into event-system results.
 * It takes part only between OnEnable and OnDisable, and needs a current EventSystem at the moment
 * it is enabled.
 */
#include "engine/events/PhysicsRaycaster.h"

#include "engine/core/Log.h"
#include "engine/events/EventSystem.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/scene/GameObject.h"

namespace tilvo::engine {

void PhysicsRaycaster::OnEnable() {
    if (EventSystem* system = EventSystem::Current()) {
        system->AddRaycaster(*this);
    } else {
        // This class does not try again until the next OnEnable, so an EventSystem created later
        // does not by itself pick it up.
        Log::WarningText("EVENTS PhysicsRaycaster on " + GetGameObject().Name() + " found no EventSystem; taps will not reach the scene");
    }
}

void PhysicsRaycaster::OnDisable() {
    if (EventSystem* system = EventSystem::Current()) system->RemoveRaycaster(*this);
}

void PhysicsRaycaster::Raycast(const Vector2& screenPosition, std::vector<RaycastResult>& results) {
    const Camera* camera = GetGameObject().GetComponent<Camera>();
    // Without an active camera, or with the point outside the camera's pixel rectangle, results
    // stays untouched.
    if (!camera || !camera->IsActiveAndEnabled() || !camera->PixelRect().Contains(screenPosition)) return;
    const Ray ray = camera->ScreenPointToRay(screenPosition);
    std::vector<RaycastHit> hits;
    Physics::RaycastAll(ray, camera->farClip, hits);
    for (const RaycastHit& hit : hits) {
        BoxCollider* collider = hit.collider.Get();
        if (!collider) continue;
        // sortingOrder keeps its default of 0, so these hits rank among themselves by distance.
        RaycastResult result;
        result.gameObject = collider->GetGameObject().GetHandle();
        result.module = this;
        result.distance = hit.distance;
        result.worldPosition = hit.point;
        result.worldNormal = hit.normal;
        result.screenPosition = screenPosition;
        results.push_back(std::move(result));
    }
}

}  // namespace tilvo::engine
