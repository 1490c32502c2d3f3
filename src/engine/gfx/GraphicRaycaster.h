// Event-system raycaster for the interface: sits on a Canvas object and reports the graphics
// under a screen point whose raycastTarget is set, topmost first. Graphics under a canvas
// group that does not block raycasts are transparent to taps; a non-interactable group still
// blocks (so the board under a disabled screen stays untouched), and widgets check
// CanvasGroup::IsInteractable before they act. Registers with EventSystem::Current() while enabled.
#pragma once

#include "engine/events/IRaycaster.h"
#include "engine/gfx/UiLayout.h"
#include "engine/scene/Component.h"

namespace tilvo::engine {

class GraphicRaycaster : public Component, public IRaycaster {
public:
    int Priority() const override { return static_cast<int>(RaycasterPriority::Interface); }
    void Raycast(const Vector2& screenPosition, std::vector<RaycastResult>& results) override;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    void Walk(const GameObject& object, const UiSpace& space, const Vector2& point, int& order, std::vector<RaycastResult>& results);
    int _canvasOrder = 0;
};

}  // namespace tilvo::engine
