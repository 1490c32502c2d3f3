// One screen's layout for portrait and for landscape: `arrange` places the screen's elements
// for the canvas's current shape, once at the first frame and again whenever the canvas turns
// between portrait and landscape (or its size changes). It lives on an object that is always
// active, so a hidden screen is ready when it is shown.
#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/MathTypes.h"

#include <functional>

namespace tilvo {

namespace engine {
class RectTransform;
}

class ScreenArrangement : public engine::Component {
public:
    engine::RectTransform* area = nullptr;  // the screen's panel (the safe area's part of the canvas)
    // Called with the area's size in interface units; wider than tall is landscape.
    std::function<void(engine::Vector2 units)> arrange;

    engine::Vector2 Units() const;  // the area's size in interface units
    void Apply();                   // arrange for the current size now

protected:
    void Start() override;
    void Update() override;

private:
    engine::Vector2 _applied{-1, -1};
};

}  // namespace tilvo
