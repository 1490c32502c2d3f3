// Fills an image from a tenth to full while blending its colour from beginColor to endColor.
// Test() starts the fill; the composition wires it to the event that should show it.
#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/MathTypes.h"
#include "engine/tween/Ease.h"
#include "engine/tween/Tween.h"

namespace tilvo {

namespace engine {
class UiImage;
}

class TweenImage : public engine::Component {
public:
    engine::UiImage* image = nullptr;  // with a fill method; its fill starts at 0
    float tweenTime = 1.0f;            // seconds
    engine::Color beginColor{1, 1, 1, 1};
    engine::Color endColor{1, 1, 1, 1};
    engine::Ease easeType = engine::Ease::Linear;

    void Test();  // from 0.1 to 1 over tweenTime, whatever the fill was

protected:
    void Awake() override;

private:
    engine::TweenPtr _tween;
};

}  // namespace tilvo
