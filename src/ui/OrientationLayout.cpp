/*
 * Applies the stored placements only when the aspect changes, but works out the panel's scale on
 * each call, since the parent can change size without turning over. Place only records an entry;
 * positions and sizes are written by the next Arrange, on enabling or in LateUpdate.
 */
#include "ui/OrientationLayout.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/RectTransform.h"
#include "engine/ui/InterfaceRect.h"

#include <algorithm>

namespace tilvo {

using engine::Vector2;

void OrientationLayout::Place(engine::RectTransform& element, Placement portrait, Placement landscape) {
    _entries.push_back({&element, portrait, landscape});
    // Forgetting the applied arrangement makes the next Arrange write all entries, even with the
    // aspect unchanged.
    _landscape = -1;
}

void OrientationLayout::Arrange() {
    auto* own = GetGameObject().GetComponent<engine::RectTransform>();
    const engine::GameObject* parent = GetGameObject().Parent();
    const auto* parentRect = parent ? parent->GetComponent<engine::RectTransform>() : nullptr;
    if (!own || !parentRect) return;
    const engine::InterfaceRect area = engine::InterfaceRect::Of(*parentRect);
    // Both scales are divisors below.
    if (area.scale.x <= 0 || area.scale.y <= 0) return;
    const Vector2 units = area.screen.Size / area.scale;  // the parent's size in interface units
    // A square parent counts as portrait.
    const int landscape = units.x > units.y ? 1 : 0;
    if (landscape != _landscape) {
        _landscape = landscape;
        for (const Entry& e : _entries) {
            const Placement& p = landscape ? e.landscape : e.portrait;
            e.rect->anchoredPosition = p.position;
            e.rect->sizeDelta = p.size;
        }
        const Placement& self = landscape ? this->landscape : portrait;
        own->anchoredPosition = self.position;
        own->sizeDelta = self.size;
    }
    // Off centre, the panel needs its offset again on the other side.
    const Vector2 needed = own->sizeDelta + 2.0f * glm::abs(own->anchoredPosition);
    // A 1280x720 parent leaves 1200x640; a centred 1760x960 panel then gets min(1, 0.68, 0.67) =
    // 0.67.
    const Vector2 room = units - Vector2(2 * margin, 2 * margin);
    const float fit = std::min({1.0f, room.x / needed.x, room.y / needed.y});
    // Keeps the scale positive when the margins use up the room.
    const float scale = std::max(fit, 0.1f);
    GetTransform().localScale = {scale, scale, 1};
}

}  // namespace tilvo
