/*
 * Pins down the timing and the values of ordinary tweens by stepping a scene in fixed frames and
 * comparing with numbers worked out by hand. A tween reads its start through the getter when it
 * begins, moves along its ease, and writes through the setter. Midway values are compared with a
 * small tolerance, while end values are mostly compared exactly, since a tween should land on its
 * target and not near it. Later tests cover loops, killing, pausing, counters and the case where
 * no manager is present.
 */
#include "TweenFixture.h"

#include "engine/core/Log.h"
#include "engine/core/Services.h"

#include <string>
#include <vector>

using namespace tilvo::engine;
using tilvo::engine::test::TweenFixture;

namespace {
// Makes a tween in its first Update, as game components do.
class TweenStarter : public Component {
public:
    float value = 0.0f;
    // Kept so that the test can inspect the tween, and also the mark by which Update knows it has
    // already made one.
    TweenPtr tween;

protected:
    void Update() override {
        if (tween) return;
        // The lambdas capture this component, so it has to outlive the tween; here the fixture's
        // object keeps it alive.
        tween = Tweens::To([this] { return value; }, [this](float v) { value = v; }, 1.0f, 1.0f);
        tween->SetEase(Ease::Linear);
    }
};
}  // namespace

using TweenValues = TweenFixture;

TEST_F(TweenValues, FollowTheirEaseAtKnownTimesAndLandExactlyOnTheEnd) {
    struct Case {
        Ease ease;
        int frames;
        float expected;
    };
    // OutQuad is 1 - (1 - t)^2. At t = 0.3 that is 1 - 0.49 = 0.51, or 5.1 on the way to 10; t =
    // 0.5 gives 7.5 and t = 0.8 gives 9.6.
    const Case cases[] = {
        {Ease::Linear, 3, 3.0f}, {Ease::Linear, 5, 5.0f}, {Ease::OutQuad, 3, 5.1f}, {Ease::OutQuad, 5, 7.5f}, {Ease::OutQuad, 8, 9.6f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.ease));
        // The previous case left 10 here, and the next tween would take that as its start.
        value = 0.0f;
        TweenPtr tween = FloatTo(10.0f, 1.0f);
        tween->SetEase(c.ease);
        player.Step(c.frames);
        EXPECT_NEAR(value, c.expected, 1e-4f) << c.frames << " frames";
        EXPECT_TRUE(tween->IsActive());
        // Fills up to ten frames, exactly the 1 s duration, so the tween must end on this last
        // step.
        player.Step(10 - c.frames);
        EXPECT_EQ(value, 10.0f);
        EXPECT_FALSE(tween->IsActive());
        EXPECT_TRUE(tween->IsComplete());
    }
}

TEST_F(TweenValues, DefaultEaseIsOutQuad) {
    TweenPtr tween = Tweens::Scale(transform, Vector3(3.0f), 1.0f);
    EXPECT_EQ(tween->GetEase(), Ease::OutQuad);
    player.Step(5);
    // Halfway in time OutQuad has covered 0.75 of the way from 1 to 3, which makes 2.5; a linear
    // ease would show 2.
    EXPECT_NEAR(transform.localScale.x, 1.0f + 2.0f * 0.75f, 1e-5f);
}

TEST_F(TweenValues, ATweenMadeDuringAFrameStartsCountingOnTheNextFrame) {
    auto& starter = object.AddComponent<TweenStarter>();
    // The component's Update makes the tween during this step, and the same frame must not count
    // towards it. Otherwise the value would already be 0.1 here.
    player.Step();
    ASSERT_TRUE(starter.tween);
    EXPECT_EQ(starter.value, 0.0f);
    EXPECT_EQ(starter.tween->Elapsed(), 0.0f);
    player.Step();
    EXPECT_NEAR(starter.value, 0.1f, 1e-5f);
    player.Step(9);
    EXPECT_EQ(starter.value, 1.0f);
    EXPECT_TRUE(starter.tween->IsComplete());
}

TEST_F(TweenValues, ADelayHoldsTheValueAndTheStartIsReadWhenItEnds) {
    TweenPtr tween = FloatTo(10.0f, 1.0f);
    tween->SetDelay(0.5f).SetEase(Ease::Linear);
    player.Step(4);
    EXPECT_EQ(value, 0.0f);
    value = 4.0f;  // changed while waiting: the tween starts from here
    player.Step(1);
    // The fifth frame uses up the 0.5 s delay and leaves no time for the tween itself, so the
    // value is still the start of 4.
    EXPECT_EQ(value, 4.0f);
    player.Step(5);
    // Half of the way from 4 to 10. Had the start been read when the tween was made, this would be
    // 5.
    EXPECT_NEAR(value, 7.0f, 1e-4f);
    player.Step(5);
    EXPECT_EQ(value, 10.0f);
    EXPECT_FALSE(tween->IsActive());
    // The full duration includes the delay: 0.5 + 1.0.
    EXPECT_NEAR(tween->FullDuration(), 1.5f, 1e-6f);
}

TEST_F(TweenValues, LoopTypesPlayTheirCyclesAndFiniteLoopsComplete) {
    struct Case {
        LoopType type;
        float at1_25;
        float atEnd;
    };
    // At 1.25 s a tween from 0 to 1 is a quarter into its second cycle. Restart begins again and
    // shows 0.25, Yoyo runs back to 0.75, and Incremental builds on the first cycle to reach 1.25.
    const Case cases[] = {{LoopType::Restart, 0.25f, 1.0f}, {LoopType::Yoyo, 0.75f, 0.0f}, {LoopType::Incremental, 1.25f, 2.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        // A frame of 0.25 s is exact in binary, so five frames make exactly 1.25 s with no
        // rounding near the loop boundary.
        HeadlessPlayer quarter(0.25f);
        // Being the latest manager, this one takes the tweens made below, so they run on the
        // quarter-second player and not on the fixture's.
        TweenManager manager(quarter.GetScene());
        float v = 0.0f;
        int completions = 0;
        TweenPtr tween = Tweens::To([&v] { return v; }, [&v](float x) { v = x; }, 1.0f, 1.0f);
        tween->SetEase(Ease::Linear).SetLoops(2, c.type).OnComplete([&completions] { ++completions; });
        quarter.Step(5);
        EXPECT_NEAR(v, c.at1_25, 1e-5f);
        EXPECT_EQ(tween->CompletedLoops(), 1);
        quarter.Step(3);
        EXPECT_NEAR(v, c.atEnd, 1e-6f);
        EXPECT_EQ(completions, 1);
        EXPECT_FALSE(tween->IsActive());
    }
}

TEST_F(TweenValues, InfiniteLoopsNeverComplete) {
    int completions = 0;
    TweenPtr tween = FloatTo(1.0f, 1.0f);
    tween->SetLoops(-1, LoopType::Yoyo).SetEase(Ease::Linear).OnComplete([&completions] { ++completions; });
    // Twenty whole cycles and half of the next; a Yoyo at half a cycle is at 0.5 in either
    // direction.
    player.RunFor(20.5f);
    EXPECT_TRUE(tween->IsActive());
    EXPECT_EQ(completions, 0);
    EXPECT_EQ(tween->CompletedLoops(), 20);
    EXPECT_NEAR(value, 0.5f, 1e-3f);
    // An endless tween has no length to report, and -1 stands for that.
    EXPECT_EQ(tween->FullDuration(), -1.0f);
}

TEST_F(TweenValues, KillWithCompleteJumpsToTheEndAndRunsOnCompleteWithoutItStopsWhereItIs) {
    struct Case {
        bool complete;
        float expected;
        int completions;
    };
    for (const Case& c : {Case{true, 10.0f, 1}, Case{false, 5.0f, 0}}) {
        value = 0.0f;
        int completions = 0;
        TweenPtr tween = FloatTo(10.0f, 1.0f);
        tween->SetEase(Ease::Linear).OnComplete([&completions] { ++completions; });
        player.Step(5);
        tween->Kill(c.complete);
        // Enough frames to finish the tween, so a value still at 5 shows that the kill really
        // stopped it.
        player.Step(10);
        EXPECT_NEAR(value, c.expected, 1e-4f);
        EXPECT_EQ(completions, c.completions);
        EXPECT_FALSE(tween->IsActive());
        tween->Kill(true);  // a second kill changes nothing
        EXPECT_EQ(completions, c.completions);
    }
}

TEST_F(TweenValues, CompletingAnInfiniteTweenEndsItsCurrentCycle) {
    int completions = 0;
    TweenPtr tween = FloatTo(10.0f, 1.0f);
    tween->SetLoops(-1).SetEase(Ease::Linear).OnComplete([&completions] { ++completions; });
    // 1.3 s is 0.3 s into the second cycle, where the value is about 3. Completing has to jump to
    // the end of that cycle, as there is no last one to jump to.
    player.Step(13);
    tween->Complete();
    EXPECT_EQ(value, 10.0f);
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(tween->IsActive());
}

TEST_F(TweenValues, PauseHoldsTheTweenWherePlayResumesIt) {
    TweenPtr tween = FloatTo(10.0f, 1.0f);
    tween->SetEase(Ease::Linear);
    player.Step(2);
    tween->Pause();
    EXPECT_FALSE(tween->IsPlaying());
    player.Step(5);
    EXPECT_NEAR(value, 2.0f, 1e-5f);
    tween->Play();
    // Two frames before the pause and three after make 0.5 s. The five paused frames must not
    // count, or the tween would have finished.
    player.Step(3);
    EXPECT_NEAR(value, 5.0f, 1e-4f);
}

TEST_F(TweenValues, CounterReportsEachRoundedValueOnceAndEndsOnTheTarget) {
    std::vector<int> shown;
    Tweens::Counter(1000, 1234, 0.5f, [&shown](int n) { shown.push_back(n); })->SetEase(Ease::Linear);
    player.Step(5);
    ASSERT_EQ(shown.size(), 5u);
    // The steps add 46.8 each: 1046.8 rounds to 1047, 1093.6 to 1094, 1140.4 to 1140 and 1187.2 to
    // 1187. The start value of 1000 is not reported.
    EXPECT_EQ(shown, (std::vector<int>{1047, 1094, 1140, 1187, 1234}));
    player.Step(3);
    EXPECT_EQ(shown.size(), 5u);
    EXPECT_EQ(tweens.ActiveCount(), 0u);
}

TEST_F(TweenValues, ObjectTweensReachTheirEndValuesExactly) {
    auto& rect = object.AddComponent<RectTransform>();
    auto& graphic = object.AddComponent<Graphic>();
    auto& group = object.AddComponent<CanvasGroup>();
    rect.anchoredPosition = {0, -800};
    const Color red{1, 0, 0, 1};
    Tweens::Scale(transform, 0.1f, 0.5f);
    Tweens::LocalMove(transform, Vector3{1, 2, 3}, 0.5f);
    Tweens::AnchorPosY(rect, 0.0f, 0.5f);
    Tweens::ColorTo(graphic, red, 0.5f);
    Tweens::Fade(group, 0.25f, 0.5f);
    // Stops at 0.2 s of 0.5 s, where the checks show values on their way, so that the exact end
    // values below are not the result of an instant jump.
    player.Step(2);
    EXPECT_GT(transform.localScale.x, 0.1f);
    EXPECT_LT(rect.anchoredPosition.y, 0.0f);
    EXPECT_GT(graphic.color.g, 0.0f);
    EXPECT_GT(group.alpha, 0.25f);
    player.Step(3);
    EXPECT_EQ(transform.localScale, Vector3(0.1f));
    EXPECT_EQ(transform.localPosition, (Vector3{1, 2, 3}));
    EXPECT_EQ(rect.anchoredPosition, (Vector2{0, 0}));
    EXPECT_EQ(graphic.color, red);
    EXPECT_EQ(group.alpha, 0.25f);

    Tweens::Fade(graphic, 0.0f, 0.5f);
    Tweens::AnchorPos(rect, Vector2{30, 40}, 0.5f);
    Tweens::Rotate(transform, Vector3{0, 90, 0}, 0.5f);
    player.Step(5);
    // Fading a graphic changes alpha alone; the red from the earlier colour tween must remain.
    EXPECT_EQ(graphic.color, (Color{1, 0, 0, 0}));
    EXPECT_EQ(rect.anchoredPosition, (Vector2{30, 40}));
    EXPECT_EQ(transform.localRotation, EulerDegrees({0, 90, 0}));
    EXPECT_EQ(tweens.ActiveCount(), 0u);
}

TEST_F(TweenValues, WithoutAManagerATweenIsReturnedButNeverRunsAndTheMistakeIsLogged) {
    LogCapture log;
    float v = 0.0f;
    TweenPtr tween;
    {
        // Services holds the latest manager; take it away for a moment.
        Services::Set<TweenManager>(nullptr);
        tween = Tweens::To([&v] { return v; }, [&v](float x) { v = x; }, 1.0f, 0.1f);
        // The manager is put back before stepping, so the tween stays still because it was never
        // registered, not because nobody was there to run it.
        Services::Set<TweenManager>(&tweens);
    }
    // Three frames are well past the 0.1 s duration, so a tween that ran at all would have changed
    // v.
    player.Step(3);
    EXPECT_EQ(v, 0.0f);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Tweens: no TweenManager in this scene; the tween will not run"));
}
