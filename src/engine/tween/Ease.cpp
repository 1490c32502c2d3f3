/*
 * Maps a tween's progress to the eased fraction of its way, without any state. Evaluate settles
 * both ends first and then picks one formula by the ease; the three bounce eases all derive from
 * OutBounceCurve. The Back and Elastic curves leave the range 0..1 on their way, so callers must
 * accept values outside it.
 */
#include "engine/tween/Ease.h"

#include <cmath>
#include <numbers>

namespace tilvo::engine {

namespace {
constexpr float Pi = std::numbers::pi_v<float>;
// Sets how far the curve overshoots: OutBack peaks at about 1.1 near t = 0.58.
constexpr float BackC1 = 1.70158f;
constexpr float BackC2 = BackC1 * 1.525f;
// One more than BackC1, so that InBack reaches BackC3 - BackC1 = 1 at t = 1.
constexpr float BackC3 = BackC1 + 1.0f;
// One swing takes 0.3 of the tween with ElasticC4, and 0.225 with ElasticC5, whose formulas use
// 20t.
constexpr float ElasticC4 = 2.0f * Pi / 3.0f;
constexpr float ElasticC5 = 2.0f * Pi / 4.5f;

// Four parabolas that meet at 1, since n1 / (d1 * d1) = 1. The second starts 0.5 / d1 before its
// lowest point, which gives 0.25 + 0.75 = 1; the added constants are the low points of the later
// arcs.
float OutBounceCurve(float t) {
    constexpr float n1 = 7.5625f;
    constexpr float d1 = 2.75f;
    if (t < 1.0f / d1) return n1 * t * t;
    if (t < 2.0f / d1) {
        t -= 1.5f / d1;
        return n1 * t * t + 0.75f;
    }
    if (t < 2.5f / d1) {
        t -= 2.25f / d1;
        return n1 * t * t + 0.9375f;
    }
    t -= 2.625f / d1;
    return n1 * t * t + 0.984375f;
}
}  // namespace

// A NaN progress fails the first test and gives 0.
float Evaluate(Ease ease, float t) {
    // The ends are pinned so that every tween lands exactly on its start and end values.
    if (!(t > 0.0f)) return 0.0f;
    if (t >= 1.0f) return 1.0f;
    switch (ease) {
        case Ease::Linear: return t;
        case Ease::InQuad: return t * t;
        case Ease::OutQuad: return t * (2.0f - t);
        case Ease::InOutQuad: return t < 0.5f ? 2.0f * t * t : 1.0f - 2.0f * (1.0f - t) * (1.0f - t);
        case Ease::InCubic: return t * t * t;
        case Ease::OutCubic: return 1.0f - std::pow(1.0f - t, 3.0f);
        case Ease::InOutCubic: return t < 0.5f ? 4.0f * t * t * t : 1.0f - std::pow(-2.0f * t + 2.0f, 3.0f) / 2.0f;
        case Ease::InQuart: return t * t * t * t;
        case Ease::OutQuart: return 1.0f - std::pow(1.0f - t, 4.0f);
        case Ease::InOutQuart: return t < 0.5f ? 8.0f * t * t * t * t : 1.0f - std::pow(-2.0f * t + 2.0f, 4.0f) / 2.0f;
        case Ease::InSine: return 1.0f - std::cos(t * Pi / 2.0f);
        case Ease::OutSine: return std::sin(t * Pi / 2.0f);
        case Ease::InOutSine: return -(std::cos(Pi * t) - 1.0f) / 2.0f;
        // The formula itself starts at 2^-10, about 0.001; only the pinned start gives an exact 0.
        case Ease::InExpo: return std::pow(2.0f, 10.0f * t - 10.0f);
        case Ease::OutExpo: return 1.0f - std::pow(2.0f, -10.0f * t);
        case Ease::InOutExpo:
            return t < 0.5f ? std::pow(2.0f, 20.0f * t - 10.0f) / 2.0f : (2.0f - std::pow(2.0f, -20.0f * t + 10.0f)) / 2.0f;
        case Ease::InBack: return BackC3 * t * t * t - BackC1 * t * t;
        case Ease::OutBack: return 1.0f + BackC3 * std::pow(t - 1.0f, 3.0f) + BackC1 * std::pow(t - 1.0f, 2.0f);
        case Ease::InOutBack:
            // At t = 0.5 both halves give 0.5, whatever BackC2 is, so they join without a jump.
            return t < 0.5f ? (std::pow(2.0f * t, 2.0f) * ((BackC2 + 1.0f) * 2.0f * t - BackC2)) / 2.0f
                            : (std::pow(2.0f * t - 2.0f, 2.0f) * ((BackC2 + 1.0f) * (t * 2.0f - 2.0f) + BackC2) + 2.0f) / 2.0f;
        case Ease::InElastic: return -std::pow(2.0f, 10.0f * t - 10.0f) * std::sin((t * 10.0f - 10.75f) * ElasticC4);
        case Ease::OutElastic: return std::pow(2.0f, -10.0f * t) * std::sin((t * 10.0f - 0.75f) * ElasticC4) + 1.0f;
        case Ease::InOutElastic:
            return t < 0.5f ? -(std::pow(2.0f, 20.0f * t - 10.0f) * std::sin((20.0f * t - 11.125f) * ElasticC5)) / 2.0f
                            : (std::pow(2.0f, -20.0f * t + 10.0f) * std::sin((20.0f * t - 11.125f) * ElasticC5)) / 2.0f + 1.0f;
        case Ease::InBounce: return 1.0f - OutBounceCurve(1.0f - t);
        case Ease::OutBounce: return OutBounceCurve(t);
        case Ease::InOutBounce:
            // Each half runs the whole bounce at half height: t = 0.25 gives (1 - 0.765625) / 2,
            // about 0.117.
            return t < 0.5f ? (1.0f - OutBounceCurve(1.0f - 2.0f * t)) / 2.0f : (1.0f + OutBounceCurve(2.0f * t - 1.0f)) / 2.0f;
    }
    // Reached only by a value that no case lists, which then moves linearly.
    return t;
}

}  // namespace tilvo::engine
