// Easing curves (Robert Penner's equations) and loop kinds shared by every tween.
#pragma once

namespace tilvo::engine {

enum class Ease {
    Linear,
    InQuad, OutQuad, InOutQuad,
    InCubic, OutCubic, InOutCubic,
    InQuart, OutQuart, InOutQuart,
    InSine, OutSine, InOutSine,
    InExpo, OutExpo, InOutExpo,
    InBack, OutBack, InOutBack,
    InElastic, OutElastic,
    InBounce, OutBounce,
    InOutElastic, InOutBounce,
};

// How a tween with several cycles plays them: from the start each time, back and forth, or
// each cycle continuing from where the last one ended.
enum class LoopType { Restart, Yoyo, Incremental };

float Evaluate(Ease ease, float t);  // t clamped to [0, 1]; exactly 0 at 0 and 1 at 1 (Back and Elastic overshoot in between)

}  // namespace tilvo::engine
