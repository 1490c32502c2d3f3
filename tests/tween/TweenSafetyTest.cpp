/*
 * Checks that tweens end cleanly when their object dies, when they are killed by target, and when
 * callbacks alter the set of running tweens in the middle of an update. The tests count callbacks
 * or record them in order, then step on past the point where a surviving tween would have fired
 * again. Most tweens last 1 s, or ten frames, so an early stop can be told apart from a normal
 * finish. Tests that loop over cases destroy their objects and step once more, so that the next
 * case starts with a clean scene.
 */
#include "TweenFixture.h"

#include <functional>
#include <string>
#include <vector>

using namespace tilvo::engine;
using tilvo::engine::test::TweenFixture;

using TweenSafety = TweenFixture;

// Runs seven kinds of tween against three ways of dying. Stopping quietly means no further update,
// no completion callback, no target and no longer being counted by the manager.
TEST_F(TweenSafety, TweensOnADestroyedObjectStopQuietly) {
    struct Case {
        std::string name;
        std::function<TweenPtr(GameObject&)> start;
    };
    const std::vector<Case> cases = {
        {"scale", [](GameObject& o) { return Tweens::Scale(o.GetTransform(), 2.0f, 1.0f); }},
        {"anchor", [](GameObject& o) { return Tweens::AnchorPos(o.AddComponent<RectTransform>(), Vector2{10, 0}, 1.0f); }},
        {"graphic fade", [](GameObject& o) { return Tweens::Fade(o.AddComponent<Graphic>(), 0.0f, 1.0f); }},
        {"group fade", [](GameObject& o) { return Tweens::Fade(o.AddComponent<CanvasGroup>(), 0.0f, 1.0f); }},
        {"shake", [](GameObject& o) { return Tweens::ShakeRotation(o.GetTransform(), 1.0f, 90.0f); }},
        {"value with target",
         [](GameObject& o) {
             Transform* t = &o.GetTransform();
             TweenPtr tween = Tweens::To([t] { return t->localPosition.x; }, [t](float x) { t->localPosition.x = x; }, 5.0f, 1.0f);
             // The two lambdas hold a bare Transform pointer, which says nothing about the
             // object's lifetime. The handle is what ties this tween to the object, so that it
             // stops before the lambdas use a pointer to a destroyed transform.
             tween->SetTarget(o.GetHandle());
             return tween;
         }},
        {"sequence",
         [](GameObject& o) {
             auto sequence = Tweens::NewSequence();
             // Two halves of 0.5 s give the same 1 s length as the other cases, and the object
             // dies at 0.3 s, while the shake is still playing.
             sequence->Append(Tweens::ShakeRotation(o.GetTransform(), 0.5f, 90.0f)).Append(Tweens::Scale(o.GetTransform(), 0.1f, 0.5f));
             return TweenPtr(sequence);
         }},
    };
    enum class Death { Deferred, Immediate, ParentDeferred };
    for (const Case& c : cases) {
        // In the third case the victim is never destroyed by name; it goes because it is a child
        // of the destroyed parent.
        for (Death death : {Death::Deferred, Death::Immediate, Death::ParentDeferred}) {
            SCOPED_TRACE(c.name + " " + std::to_string(static_cast<int>(death)));
            GameObject& parent = scene.CreateObject("parent");
            GameObject& victim = scene.CreateObject("victim", &parent.GetTransform());
            int calls = 0;
            TweenPtr tween = c.start(victim);
            // Both callbacks raise the same counter, so three updates give 3 and any later update
            // or completion would push it higher.
            tween->OnComplete([&calls] { ++calls; }).OnUpdate([&calls] { ++calls; });
            player.Step(3);
            EXPECT_EQ(calls, 3);
            switch (death) {
                case Death::Deferred: scene.Destroy(victim); break;
                case Death::Immediate: scene.DestroyImmediate(victim); break;
                case Death::ParentDeferred: scene.Destroy(parent); break;
            }
            // Only 0.7 s of the tween was left, so 1.5 s more would have finished it had it
            // survived.
            player.Step(15);
            EXPECT_EQ(calls, 3);
            EXPECT_FALSE(tween->IsActive());
            EXPECT_FALSE(tween->IsComplete());
            EXPECT_EQ(tween->Target(), nullptr);
            EXPECT_EQ(tweens.ActiveCount(), 0u);
            tween->Kill(true);  // on a dead target: nothing to touch
            EXPECT_EQ(calls, 3);
            // In the parent case the object is already gone and the reference must not be used
            // again. The step that follows lets the deferred destruction take place before the
            // next case.
            if (death != Death::ParentDeferred) scene.Destroy(parent);
            player.Step();
        }
    }
}

TEST_F(TweenSafety, KillTargetStopsOnlyThatObjectsTweensAndCanCompleteThem) {
    for (bool complete : {false, true}) {
        SCOPED_TRACE(complete);
        GameObject& a = scene.CreateObject("a");
        GameObject& b = scene.CreateObject("b");
        auto& label = a.AddComponent<Graphic>();
        std::vector<std::string> completed;
        // The name is copied into the callback because the parameter is gone once track returns,
        // long before the tween completes.
        auto track = [&completed](TweenPtr t, std::string name) {
            t->OnComplete([&completed, name] { completed.push_back(name); });
            return t;
        };
        track(Tweens::Scale(a.GetTransform(), 2.0f, 1.0f), "a scale");
        // This tween animates a component rather than the transform, yet it counts as belonging to
        // object a, which is why KillTarget reports 2.
        track(Tweens::ColorTo(label, Color{0, 0, 0, 1}, 1.0f), "a colour");
        TweenPtr onB = track(Tweens::Scale(b.GetTransform(), 2.0f, 1.0f), "b scale");
        TweenPtr free = track(FloatTo(1.0f, 1.0f), "free");
        player.Step(2);
        EXPECT_EQ(tweens.KillTarget(a, complete), 2);
        // A repeated call finds nothing left, so killed tweens are not counted twice.
        EXPECT_EQ(tweens.KillTarget(a, complete), 0);
        EXPECT_EQ(tweens.ActiveCount(), 2u);
        EXPECT_TRUE(onB->IsActive());
        EXPECT_TRUE(free->IsActive());
        if (complete) {
            // The completion callbacks run in the order the tweens were made.
            EXPECT_EQ(completed, (std::vector<std::string>{"a scale", "a colour"}));
            EXPECT_EQ(a.GetTransform().localScale, Vector3(2.0f));
            EXPECT_EQ(label.color, (Color{0, 0, 0, 1}));
        } else {
            EXPECT_TRUE(completed.empty());
            EXPECT_LT(a.GetTransform().localScale.x, 2.0f);
        }
        EXPECT_EQ(tweens.KillAll(), 2);
        EXPECT_EQ(tweens.ActiveCount(), 0u);
        scene.Destroy(a);
        scene.Destroy(b);
        player.Step();
    }
}

// The tween made first finishes on frame two and, from its callback, kills two tweens that are due
// later in the same update and adds a new one. The killed ones must not be updated any more, and
// the new one must wait for the next frame.
TEST_F(TweenSafety, CallbacksMayMakeAndKillTweensDuringTheUpdate) {
    GameObject& other = scene.CreateObject("other");
    std::vector<std::string> events;
    float made = 0.0f;
    TweenPtr madeTween;
    TweenPtr first = FloatTo(1.0f, 0.2f);
    TweenPtr second = Tweens::Scale(transform, 2.0f, 1.0f);
    TweenPtr third = Tweens::Scale(other.GetTransform(), 2.0f, 1.0f);
    second->OnUpdate([&] { events.push_back("second updated"); });
    third->OnUpdate([&] { events.push_back("third updated"); });
    first->OnComplete([&] {
        events.push_back("first done");
        second->Kill();
        tweens.KillTarget(other);
        madeTween = Tweens::To([&made] { return made; }, [&made](float v) { made = v; }, 1.0f, 1.0f);
        // With linear ease one frame of 0.1 s gives 0.1; the default OutQuad would give 1 - 0.9 *
        // 0.9 = 0.19.
        madeTween->SetEase(Ease::Linear);
    });
    player.Step(1);
    // Drops the updates recorded on the first frame, when the second and third tweens were still
    // running as normal.
    events.clear();
    player.Step(1);  // first completes before the others step in this update
    EXPECT_EQ(events, (std::vector<std::string>{"first done"}));
    ASSERT_TRUE(madeTween);
    EXPECT_EQ(madeTween->Elapsed(), 0.0f);
    EXPECT_EQ(tweens.ActiveCount(), 1u);
    player.Step(1);
    EXPECT_NEAR(made, 0.1f, 1e-5f);
    // Still just the one event, so neither killed tween was updated a frame late.
    EXPECT_EQ(events.size(), 1u);
}

TEST_F(TweenSafety, ACallbackMayCompleteOrKillEverythingIncludingItsOwnTween) {
    TweenPtr self = FloatTo(10.0f, 1.0f);
    self->SetEase(Ease::Linear);
    int completions = 0;
    self->OnUpdate([&] {
        // The value grows by 1.0 per frame, so this already triggers in the first update, and the
        // tween completes from inside its own callback. Completion must be reported once, even
        // though the update that led to it is still in progress.
        if (value > 0.25f) self->Complete();
    }).OnComplete([&completions] { ++completions; });
    TweenPtr bystander = Tweens::Scale(transform, 2.0f, 1.0f);
    float other = 0.0f;
    TweenPtr killer = Tweens::To([&other] { return other; }, [&other](float v) { other = v; }, 1.0f, 0.5f);
    // KillAll runs here while the killer is itself finishing, so the set of tweens is emptied in
    // the middle of being updated.
    killer->OnComplete([this] { tweens.KillAll(); });
    player.Step(3);
    EXPECT_EQ(value, 10.0f);
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(self->IsActive());
    player.Step(3);
    // At 0.6 s the bystander had 0.4 s left, so only the KillAll on the fifth frame can have
    // stopped it.
    EXPECT_FALSE(bystander->IsActive());
    EXPECT_EQ(tweens.ActiveCount(), 0u);
    EXPECT_EQ(completions, 1);
}

TEST_F(TweenSafety, KillWhenInactiveStopsAnEndlessShakeOnceItsObjectIsDeactivated) {
    for (bool killWhenInactive : {false, true}) {
        SCOPED_TRACE(killWhenInactive);
        GameObject& button = scene.CreateObject("button");
        TweenPtr wobble = Tweens::ShakeScale(button.GetTransform(), 1.0f, 1.0f);
        wobble->SetLoops(-1).SetKillWhenInactive(killWhenInactive);
        player.Step(3);
        button.SetActive(false);
        player.Step(3);
        // An inactive object does not stop its tweens by default; the flag has to ask for it.
        // Destroying the object below ends the tween in both cases.
        EXPECT_EQ(wobble->IsActive(), !killWhenInactive);
        scene.Destroy(button);
        player.Step();
        EXPECT_FALSE(wobble->IsActive());
    }
}
