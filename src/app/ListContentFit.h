// Keeps a vertical list's content as tall as its active entries (a fixed pitch each, top to
// bottom), so the scroll view scrolls exactly over what is listed and never past its end.
#pragma once

#include "engine/scene/Component.h"

namespace tilvo {

namespace engine {
class RectTransform;
class ScrollView;
}  // namespace engine

class ListContentFit : public engine::Component {
public:
    engine::RectTransform* content = nullptr;
    engine::ScrollView* scrollView = nullptr;  // its position is kept within the new range
    float pitch = 100;                         // interface units from one entry's top to the next
    float padding = 0;                         // below the last entry

protected:
    void LateUpdate() override;
};

}  // namespace tilvo
