// Event-system raycaster for scene objects: sits on an object with a Camera, casts the ray
// through the screen point up to the far clip and reports every BoxCollider it meets.
// Registers with EventSystem::Current() while enabled (create the EventSystem first).
#pragma once

#include "engine/events/IRaycaster.h"
#include "engine/scene/Component.h"

namespace tilvo::engine {

class PhysicsRaycaster : public Component, public IRaycaster {
public:
    int Priority() const override { return static_cast<int>(RaycasterPriority::Scene); }
    void Raycast(const Vector2& screenPosition, std::vector<RaycastResult>& results) override;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    bool _registered = false;
};

}  // namespace tilvo::engine
