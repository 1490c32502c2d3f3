/*
 * Empties the image at Awake; Test then runs one tween whose value drives both fill and colour.
 */
#include "ui/TweenImage.h"

#include "engine/core/Log.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/UiImage.h"

namespace tilvo {

using engine::Color;

void TweenImage::Awake() {
    if (image) image->fillAmount = 0.0f;
}

void TweenImage::Test() {
    engine::Log::Info("Tweening...");
    if (!image) return;
    if (_tween) _tween->Kill();  // a fill started again restarts; two would fight over the image
    // The tween may outlive the image, so its callback looks the image up through a handle on each
    // step.
    const auto target = image->GetHandleAs<engine::UiImage>();
    const Color from = beginColor, to = endColor;
    _tween = engine::Tweens::Value(0.1f, 1.0f, tweenTime, [target, from, to](float value) {
        engine::UiImage* picture = target.Get();
        if (!picture) return;
        picture->fillAmount = value;
        // The fill value is also the blend factor: a channel going from 0 to 1 starts at 0.1.
        picture->color = Color{from.r + (to.r - from.r) * value, from.g + (to.g - from.g) * value, from.b + (to.b - from.b) * value,
                               from.a + (to.a - from.a) * value};
    });
    _tween->SetEase(easeType).SetTarget(image->GetHandle());
}

}  // namespace tilvo
