// Arranges a panel for portrait or landscape by the aspect of the rectangle it sits in, again
// whenever that aspect turns over (a phone turned, a window resized), and scales the panel down
// where even the chosen arrangement does not fit. The elements it places are the panel's own
// descendants.
#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/MathTypes.h"

#include <vector>

namespace tilvo {

namespace engine {
class RectTransform;
}

class OrientationLayout : public engine::Component {
public:
    struct Placement {
        engine::Vector2 position{0, 0};
        engine::Vector2 size{0, 0};
    };

    Placement portrait{{0, 0}, {1000, 1700}};  // the panel itself in each arrangement, interface units
    Placement landscape{{0, 0}, {1760, 960}};
    float margin = 40;                         // kept free around the panel on each side

    void Place(engine::RectTransform& element, Placement portrait, Placement landscape);
    bool IsLandscape() const { return _landscape == 1; }

protected:
    void OnEnable() override { Arrange(); }
    void LateUpdate() override { Arrange(); }

private:
    struct Entry {
        engine::RectTransform* rect;  // a descendant: it lives as long as this component
        Placement portrait, landscape;
    };
    void Arrange();

    std::vector<Entry> _entries;
    int _landscape = -1;  // the arrangement applied: -1 none yet
};

}  // namespace tilvo
