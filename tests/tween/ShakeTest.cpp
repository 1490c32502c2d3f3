/*
 * Steps tweens through a scene running at 0.1 s per frame and checks how shakes move, how strong
 * and random their kicks are, and where they come to rest. Some tests watch the animated object
 * from outside, frame by frame. Others cast the tween to ShakeTween and sample its offset curve
 * directly, which works after one step because the kicks are drawn when the shake begins. Frame
 * counts sit just before and on the expected end, so an ending one frame early or late fails.
 */
#include "TweenFixture.h"

#include "engine/core/Random.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace tilvo::engine;
using tilvo::engine::test::TweenFixture;

namespace {
// The clamp matters because rounding can push the dot product of two unit vectors slightly past 1,
// where acos returns NaN. Perpendicular vectors give a dot of 0 and so 90 degrees. Neither
// argument may be a zero vector, since that cannot be normalised.
float AngleDegrees(const Vector3& a, const Vector3& b) {
    const float c = glm::dot(glm::normalize(a), glm::normalize(b));
    return std::acos(std::clamp(c, -1.0f, 1.0f)) * 180.0f / 3.14159265f;
}
}  // namespace

using Shakes = TweenFixture;

// A 1.5 s shake spans 15 frames: it must still be active after 14 and finished after the 15th. The
// final comparison is exact, so a leftover rounding error from adding and removing offsets would
// fail.
TEST_F(Shakes, EveryShakeMovesAndThenEndsExactlyOnItsStartValue) {
    auto& rect = object.AddComponent<RectTransform>();
    const Vector3 position{1, 2, 3};
    const Quaternion rotation = EulerDegrees({10, 20, 30});
    const Vector3 scale{2, 2, 2};
    const Vector2 anchor{5, 6};
    transform.localPosition = position;
    transform.localRotation = rotation;
    transform.localScale = scale;
    rect.anchoredPosition = anchor;
    // Compares four properties together, so at the end a shake must have restored its own value
    // and left the other three untouched.
    auto allAtStart = [&] {
        return transform.localPosition == position && transform.localRotation == rotation && transform.localScale == scale &&
               rect.anchoredPosition == anchor;
    };
    struct Case {
        std::string name;
        std::function<TweenPtr(bool fadeOut)> start;
    };
    const std::vector<Case> cases = {
        {"position", [&](bool fade) { return Tweens::ShakePosition(transform, 1.5f, 1.0f, 10, 90, fade); }},
        {"rotation", [&](bool fade) { return Tweens::ShakeRotation(transform, 1.5f, 90.0f, 10, 90, fade); }},
        {"scale", [&](bool fade) { return Tweens::ShakeScale(transform, 1.5f, Vector3{0.5f, 0.5f, 0}, 10, 90, fade); }},
        {"anchor", [&](bool fade) { return Tweens::ShakeAnchorPos(rect, 1.5f, Vector2{10, 10}, 10, 90, fade); }},
    };
    for (const Case& c : cases) {
        for (bool fadeOut : {true, false}) {
            SCOPED_TRACE(c.name + (fadeOut ? " fading" : " steady"));
            TweenPtr shake = c.start(fadeOut);
            bool moved = false;
            for (int frame = 0; frame < 14; ++frame) {
                player.Step();
                // One differing frame is enough, because a single frame may happen to land near
                // the start.
                moved = moved || !allAtStart();
            }
            EXPECT_TRUE(moved);
            EXPECT_TRUE(shake->IsActive());
            player.Step();
            EXPECT_TRUE(allAtStart());
            EXPECT_FALSE(shake->IsActive());
        }
    }
}

TEST_F(Shakes, KicksFollowVibratoStrengthFadeAndRandomness) {
    struct Case {
        float randomness;
        bool fadeOut;
    };
    for (const Case& c : {Case{0, false}, Case{30, true}, Case{90, true}, Case{180, false}}) {
        SCOPED_TRACE(c.randomness);
        // KickCount and OffsetAt are reached through the concrete type, and the cast yields null
        // if the factory made some other tween.
        auto shake = std::dynamic_pointer_cast<ShakeTween>(Tweens::ShakePosition(transform, 1.5f, 90.0f, 10, c.randomness, c.fadeOut));
        ASSERT_TRUE(shake);
        player.Step();  // begins: the kicks are drawn
        ASSERT_EQ(shake->KickCount(), 14u);  // 10 per second over 1.5 s: 15 steps between rest and rest
        Vector3 previous{0, 0, 0};
        for (int k = 1; k <= 14; ++k) {
            const Vector3 kick = shake->OffsetAt(static_cast<float>(k) / 15.0f);
            // Kick k lies at k/15 of the duration. With fading, kick 1 has length 90 * 14/15 = 84
            // and kick 14 has 90 * 1/15 = 6; without it they all stay at 90.
            const float expected = 90.0f * (c.fadeOut ? 1.0f - static_cast<float>(k) / 15.0f : 1.0f);
            EXPECT_NEAR(glm::length(kick), expected, 1e-2f) << "kick " << k;
            // A kick should point back against the one before, off by at most the randomness
            // angle: 0 means straight back, 180 allows any direction. The first kick is skipped
            // because its predecessor is the zero vector, which has no direction.
            if (k > 1) {
                EXPECT_LE(AngleDegrees(kick, -previous), c.randomness + 0.05f) << "kick " << k;
            }
            previous = kick;
        }
        EXPECT_EQ(shake->OffsetAt(1.0f), Vector3(0.0f));
        // Ends this shake early so that it does not animate the same transform alongside the next
        // case.
        shake->Kill();
    }
}

TEST_F(Shakes, AxesWithoutStrengthStayStill) {
    // Strength is given on z alone, so x and y must be exactly zero at all 99 sampled points
    // inside the shake, not merely small.
    auto shake = std::dynamic_pointer_cast<ShakeTween>(Tweens::ShakeRotation(transform, 1.0f, Vector3{0, 0, 15}));
    player.Step();
    for (int i = 1; i < 100; ++i) {
        const Vector3 offset = shake->OffsetAt(static_cast<float>(i) / 100.0f);
        EXPECT_EQ(offset.x, 0.0f);
        EXPECT_EQ(offset.y, 0.0f);
    }
}

TEST_F(Shakes, TheSameSeedGivesTheSameShake) {
    std::vector<Quaternion> runs;
    for (int run = 0; run < 2; ++run) {
        transform.localRotation = Quaternion{1, 0, 0, 0};
        // The seed is set again for each run before the first step, which is when the kicks are
        // drawn.
        Random::InitState(42);
        Tweens::ShakeRotation(transform, 1.5f, 90.0f);
        player.Step(7);
        runs.push_back(transform.localRotation);
        // The shake is only 0.7 s into its 1.5 s here and would otherwise keep writing the
        // rotation during the second run.
        tweens.KillAll();
    }
    EXPECT_EQ(runs[0], runs[1]);
    // Guards against a hollow pass in which both runs are equal because nothing moved.
    EXPECT_GT(AngleBetweenDegrees(runs[0], Quaternion{1, 0, 0, 0}), 1.0f);
}

TEST_F(Shakes, TheBoardsGameOverShakeThenShrinkTakesTwoSecondsAndCallsBackOnce) {
    const Vector3 startScale{0.8f, 0.8f, 0.8f};
    transform.localScale = startScale;
    const Quaternion startRotation = transform.localRotation;
    int callbacks = 0;
    auto sequence = Tweens::NewSequence();
    sequence->Append(Tweens::ShakeRotation(transform, 1.5f, 90.0f, 10, 90, true)).Append(Tweens::Scale(transform, 0.1f, 0.5f));
    sequence->OnComplete([&callbacks] { ++callbacks; });
    EXPECT_NEAR(sequence->Duration(), 2.0f, 1e-6f);

    float largest = 0.0f;
    for (int frame = 0; frame < 14; ++frame) {
        player.Step();
        largest = std::max(largest, AngleBetweenDegrees(transform.localRotation, startRotation));
        // The scale tween is second in the sequence and must not touch the scale while the shake
        // is running.
        EXPECT_EQ(transform.localScale, startScale);
    }
    EXPECT_GT(largest, 20.0f);
    EXPECT_LE(largest, 90.5f);
    player.Step();  // 1.5 s: the shake is over
    EXPECT_EQ(transform.localRotation, startRotation);
    // Brings the time to 1.9 s, one frame short of the 2.0 s total, so the callback must still be
    // pending.
    player.Step(4);
    EXPECT_EQ(callbacks, 0);
    EXPECT_TRUE(sequence->IsActive());
    player.Step();
    EXPECT_EQ(callbacks, 1);
    EXPECT_EQ(transform.localScale, Vector3(0.1f));
    EXPECT_EQ(transform.localRotation, startRotation);
    player.Step(5);
    EXPECT_EQ(callbacks, 1);
}

TEST_F(Shakes, AnEndlessShakeRunsUntilKilledAndCompletingItRestsOnTheStart) {
    Tweens::ShakeScale(transform, 1.0f, 1.0f)->SetLoops(-1);
    // Stops 0.3 s into the fourth loop, away from a loop boundary where the scale could be back at
    // its start.
    player.RunFor(3.3f);
    EXPECT_EQ(tweens.ActiveCount(), 1u);
    EXPECT_NE(transform.localScale, Vector3(1.0f));
    EXPECT_EQ(tweens.KillTarget(object, true), 1);
    EXPECT_EQ(transform.localScale, Vector3(1.0f));
    EXPECT_EQ(tweens.ActiveCount(), 0u);
}
