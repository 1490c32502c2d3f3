#include "engine/ui/TextLabel.h"

#include "engine/scene/GameObject.h"
#include "engine/ui/InterfaceRect.h"
#include "engine/ui/Selectable.h"

#include <algorithm>
#include <cmath>

namespace tilvo::engine {

namespace {
constexpr float SiblingGap = 16;  // interface units between two labels of one control
}  // namespace

float TextLabel::FittedSize(Vector2 box, float pixelsPerUnit) const {
    const float larger = DrawnSize();
    if (_sizeFactor <= 1.0f || !_measure || _text.empty() || pixelsPerUnit <= 0) return larger;
    // A caption stays inside its control even where its own rectangle is wider, and labels that
    // share a control (a name on the left, a caption on the right) leave each other the room the
    // other takes when larger.
    std::uint64_t siblings = 0;
    if (const GameObject* parent = GetGameObject().Parent())
        if (parent->GetComponent<Selectable>() && parent->GetComponent<RectTransform>() && GetGameObject().GetComponent<RectTransform>()) {
            const InterfaceRect own = InterfaceRect::Of(*GetGameObject().GetComponent<RectTransform>());
            const InterfaceRect outer = InterfaceRect::Of(*parent->GetComponent<RectTransform>());
            if (own.screen.Size.x > 0 && own.screen.Size.y > 0) box = glm::min(box, box * (outer.screen.Size / own.screen.Size));
            for (std::size_t i = 0; i < parent->ChildCount(); ++i) {
                const GameObject& child = parent->Child(i);
                const auto* other = child.GetComponent<TextLabel>();
                if (!other || other == this || !child.ActiveSelf() || other->Text().empty()) continue;
                siblings += other->Revision() + 1;
                if (const auto drawn = _measure(other->Text(), static_cast<int>(std::max(1.0f, std::round(other->DrawnSize() * pixelsPerUnit))), other->bold))
                    box.x -= drawn->x + SiblingGap * pixelsPerUnit;
            }
        }
    if (_fit.revision == _revision && _fit.siblings == siblings && _fit.factor == _sizeFactor && _fit.pixelsPerUnit == pixelsPerUnit && _fit.box == box) return _fit.size;
    float size = larger;
    if (const auto drawn = _measure(_text, static_cast<int>(std::max(1.0f, std::round(larger * pixelsPerUnit))), bold)) {
        // Text grows about in proportion to its size: shrink by what spills, a little more for rounding.
        const float spill = std::max(drawn->x / std::max(1.0f, box.x), drawn->y / std::max(1.0f, box.y));
        if (spill > 1.0f) size = std::max(fontSize, larger / spill * 0.97f);
    }
    _fit = {_revision, siblings, _sizeFactor, pixelsPerUnit, box, size};
    return size;
}

}  // namespace tilvo::engine
