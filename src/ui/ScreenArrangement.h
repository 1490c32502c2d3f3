// The one way a screen is laid out for portrait or landscape: `arrange` places the screen's
// elements for the size of its area (the safe area's part of the canvas) in interface units,
// wider than tall being landscape. It runs when the component is enabled and again, after the
// frame's updates, whenever that size changes (a phone turned, a window resized, the insets
// moved). It lives on an object that is always active, so a hidden screen is ready when shown.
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
    std::function<void(engine::Vector2 units)> arrange;

    static bool IsLandscape(engine::Vector2 units) { return units.x > units.y; }
    bool IsLandscape() const { return IsLandscape(_applied); }  // the arrangement applied last
    engine::Vector2 Units() const;  // the area's size in interface units; zero before it has one
    void Apply();                   // arrange for the current size now

protected:
    void OnEnable() override { Follow(); }
    void LateUpdate() override { Follow(); }

private:
    void Follow();
    engine::Vector2 _applied{-1, -1};
};

}  // namespace tilvo
