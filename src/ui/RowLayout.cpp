/*
 * Measures the whole row first, then places the children from its left edge, in child order, on
 * enabling and again each LateUpdate.
 */
#include "ui/RowLayout.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/RectTransform.h"

#include <vector>

namespace tilvo {

void RowLayout::Arrange() {
    std::vector<engine::RectTransform*> shown;
    const engine::GameObject& self = GetGameObject();
    for (std::size_t i = 0; i < self.ChildCount(); ++i) {
        engine::GameObject& o = self.Child(i);
        if (!o.ActiveSelf()) continue;
        if (auto* rect = o.GetComponent<engine::RectTransform>()) shown.push_back(rect);
    }
    float width = 0;
    for (const auto* rect : shown) width += rect->sizeDelta.x;
    if (!shown.empty()) width += spacing * static_cast<float>(shown.size() - 1);
    // Widths 200 and 100 with spacing 40 make 340: x starts at -170 and the positions are -70 and
    // 120.
    float x = -width * 0.5f;
    for (auto* rect : shown) {
        rect->anchorMin = rect->anchorMax = {0.5f, 0.5f};
        rect->anchoredPosition = {x + rect->sizeDelta.x * 0.5f, 0};
        x += rect->sizeDelta.x + spacing;
    }
}

}  // namespace tilvo
