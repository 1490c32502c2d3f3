/*
 * Checks the easing curves through Evaluate: exact values at both ends, clamping outside 0 to 1,
 * and single points worked out from the formulas. A failure is traced by the curve's enum number.
 */
#include "engine/tween/Ease.h"

#include <gtest/gtest.h>

using namespace tilvo::engine;

namespace {
// Written out by hand, so a new curve is only tested at its ends once it is added here.
constexpr Ease AllEases[] = {Ease::Linear,    Ease::InQuad,     Ease::OutQuad,  Ease::InOutQuad,  Ease::InCubic,
                             Ease::OutCubic,  Ease::InOutCubic, Ease::InQuart,  Ease::OutQuart,   Ease::InOutQuart,
                             Ease::InSine,    Ease::OutSine,    Ease::InOutSine, Ease::InExpo,    Ease::OutExpo,
                             Ease::InOutExpo, Ease::InBack,     Ease::OutBack,  Ease::InOutBack,  Ease::InElastic,
                             Ease::OutElastic, Ease::InBounce,  Ease::OutBounce, Ease::InOutElastic, Ease::InOutBounce};
}

TEST(Ease, EveryCurveStartsAtZeroAndEndsAtOneExactlyAndClampsItsInput) {
    for (Ease ease : AllEases) {
        SCOPED_TRACE(static_cast<int>(ease));
        // Exact, not near: a curve made of sines or powers may miss by a rounding error, and a
        // finished tween would then stop just off its target.
        EXPECT_EQ(Evaluate(ease, 0.0f), 0.0f);
        EXPECT_EQ(Evaluate(ease, 1.0f), 1.0f);
        EXPECT_EQ(Evaluate(ease, -0.5f), 0.0f);
        EXPECT_EQ(Evaluate(ease, 1.5f), 1.0f);
    }
}

TEST(Ease, CurvesMatchTheirFormulasAtKnownPoints) {
    struct Case {
        Ease ease;
        float t;
        float expected;
    };
    // Examples: OutQuad at 0.3 is 1 - 0.7 * 0.7 = 0.51, and InExpo at 0.5 is 2 to the power of -5
    // = 0.03125. An In curve mirrors its Out curve, so InBounce at 0.5 is 1 - 0.765625 = 0.234375.
    // Back and Elastic leave the range 0 to 1 on purpose.
    const Case cases[] = {
        {Ease::Linear, 0.3f, 0.3f},        {Ease::InQuad, 0.5f, 0.25f},         {Ease::OutQuad, 0.5f, 0.75f},
        {Ease::OutQuad, 0.3f, 0.51f},      {Ease::InOutQuad, 0.25f, 0.125f},    {Ease::InOutQuad, 0.75f, 0.875f},
        {Ease::InCubic, 0.5f, 0.125f},     {Ease::OutCubic, 0.5f, 0.875f},      {Ease::InOutCubic, 0.25f, 0.0625f},
        {Ease::InQuart, 0.5f, 0.0625f},    {Ease::OutQuart, 0.5f, 0.9375f},     {Ease::InOutQuart, 0.75f, 0.96875f},
        {Ease::InSine, 0.5f, 0.29289322f}, {Ease::OutSine, 0.5f, 0.70710678f},  {Ease::InOutSine, 0.5f, 0.5f},
        {Ease::InExpo, 0.5f, 0.03125f},    {Ease::OutExpo, 0.5f, 0.96875f},     {Ease::InOutExpo, 0.5f, 0.5f},
        {Ease::InBack, 0.5f, -0.0876975f}, {Ease::OutBack, 0.5f, 1.0876975f},   {Ease::InOutBack, 0.5f, 0.5f},
        {Ease::OutBounce, 0.5f, 0.765625f}, {Ease::InBounce, 0.5f, 0.234375f},  {Ease::InOutBounce, 0.25f, 0.1171875f},
        {Ease::OutElastic, 0.1f, 1.25f},   {Ease::InElastic, 0.9f, -0.25f},     {Ease::InOutElastic, 0.5f, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.ease));
        EXPECT_NEAR(Evaluate(c.ease, c.t), c.expected, 1e-4f) << "t = " << c.t;
    }
}
