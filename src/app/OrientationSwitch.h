// Re-arranges a screen when the display turns between portrait and landscape: `arrange` runs
// at Awake and again whenever the screen's aspect crosses square. Put it on an object that stays
// active (the screens' canvas), so a hidden screen is already arranged when it slides in.
#pragma once

#include "engine/scene/Component.h"

#include <functional>
#include <optional>

namespace tilvo {

class OrientationSwitch : public engine::Component {
public:
    std::function<void(bool portrait)> arrange;

    static bool IsPortrait();  // the screen is taller than wide (a phone held upright)

protected:
    void Awake() override { Apply(); }
    void LateUpdate() override { Apply(); }

private:
    void Apply();
    std::optional<bool> _portrait;
};

}  // namespace tilvo
