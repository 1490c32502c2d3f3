// Fits its interface rectangle into the device's safe area (clear of notches, rounded corners
// and the home bar) by anchoring it to the safe area's share of the screen. Once, at start-up:
// a later change of orientation or safe area is not followed.
#pragma once

#include "engine/scene/Component.h"

namespace tilvo {

namespace engine {
class RectTransform;
}

class SafeAreaAdjust : public engine::Component {
protected:
    void Start() override;

private:
    engine::RectTransform* _rect = nullptr;
};

}  // namespace tilvo
