/*
 * Checks where a sequence puts its children on its timeline and when their callbacks run, over
 * single frames, one long step, loops and kills. The step counts rest on frames of 0.1 seconds: a
 * sequence of 0.9 seconds ends on the ninth. A child added to a sequence is driven by it alone, so
 * its times count from the sequence's start, and it takes its start value when its turn comes.
 */
#include "TweenFixture.h"

#include "engine/core/Log.h"

#include <string>
#include <vector>

using namespace tilvo::engine;
using tilvo::engine::test::TweenFixture;

using Sequences = TweenFixture;

TEST_F(Sequences, ChildrenPlayInOrderAndCallbacksRunInOrderWithTheSequenceLast) {
    std::vector<std::string> events;
    auto grow = Tweens::Scale(transform, 1.5f, 0.2f);
    grow->OnComplete([&] { events.push_back("grow done"); });
    auto shrink = Tweens::Scale(transform, 1.0f, 0.2f);
    shrink->OnComplete([&] { events.push_back("shrink done"); });
    auto sequence = Tweens::NewSequence();
    sequence->Append(grow).AppendInterval(0.5f).Append(shrink).AppendCallback([&] { events.push_back("hide"); });
    sequence->OnComplete([&] { events.push_back("sequence done"); });
    // 0.2 of growing, 0.5 of pause and 0.2 of shrinking; the callback takes no time.
    EXPECT_NEAR(sequence->Duration(), 0.9f, 1e-6f);
    EXPECT_EQ(tweens.ActiveCount(), 1u);  // the children run inside the sequence only

    player.Step(2);
    EXPECT_EQ(transform.localScale, Vector3(1.5f));
    // Now at 0.6, still inside the pause, which lasts from 0.2 to 0.7.
    player.Step(4);
    EXPECT_EQ(transform.localScale, Vector3(1.5f));  // holding
    EXPECT_EQ(events, (std::vector<std::string>{"grow done"}));
    // Now at 0.8, halfway through the shrinking. Had its start been read when the tween was made,
    // it would run from 1 to 1 and the scale would not lie between the two.
    player.Step(2);
    EXPECT_GT(transform.localScale.x, 1.0f);   // shrinking from 1.5, read when it began
    EXPECT_LT(transform.localScale.x, 1.5f);
    EXPECT_TRUE(sequence->IsActive());
    player.Step(1);
    EXPECT_EQ(transform.localScale, Vector3(1.0f));
    // All three last events fall on the same frame, at 0.9, and still keep their order.
    EXPECT_EQ(events, (std::vector<std::string>{"grow done", "shrink done", "hide", "sequence done"}));
    EXPECT_FALSE(sequence->IsActive());
}

TEST_F(Sequences, OneLongStepStillRunsEveryChildAndCallbackInOrder) {
    std::vector<std::string> events;
    auto sequence = Tweens::NewSequence();
    sequence->AppendCallback([&] { events.push_back("first"); });
    TweenPtr child = FloatTo(1.0f, 0.3f);
    child->OnComplete([&] { events.push_back("value " + std::to_string(value)); });
    sequence->Append(child);
    sequence->AppendCallback([&] { events.push_back("last"); });
    sequence->OnComplete([&] { events.push_back("sequence"); });
    // One update of 5 seconds passes the whole 0.3 of the sequence. The child must reach its end
    // value before its own callback reads it, hence "value 1.000000" and not some value on the
    // way.
    tweens.Update(5.0f);
    EXPECT_EQ(events, (std::vector<std::string>{"first", "value 1.000000", "last", "sequence"}));
}

TEST_F(Sequences, JoinRunsWithThePreviousChildAndInsertAtItsTime) {
    GameObject& other = scene.CreateObject("other");
    auto sequence = Tweens::NewSequence();
    sequence->SetEase(Ease::Linear);
    auto move = Tweens::LocalMove(transform, Vector3{4, 0, 0}, 0.4f);
    auto scale = Tweens::Scale(transform, 3.0f, 0.4f);
    auto late = Tweens::LocalMove(other.GetTransform(), Vector3{0, 2, 0}, 0.2f);
    auto inserted = Tweens::Scale(other.GetTransform(), 2.0f, 0.2f);
    // With linear curves half the time is half the way, which makes the numbers below easy to work
    // out.
    for (const auto& t : {move, scale, late, inserted}) t->SetEase(Ease::Linear);
    // Move and scale share 0 to 0.4, late follows from 0.4 to 0.6, and inserted runs from 0.1 to
    // 0.3. It ends before late does, so the total stays at 0.6.
    sequence->Append(move).Join(scale).Append(late).Insert(0.1f, inserted);
    EXPECT_NEAR(sequence->Duration(), 0.6f, 1e-6f);

    // At 0.2 the first two are halfway: 0 to 4 gives 2, and 1 to 3 gives 2. The inserted one has
    // run 0.1 of its 0.2, from 1 to 2, so it stands at 1.5; late has not begun.
    player.Step(2);
    EXPECT_NEAR(transform.localPosition.x, 2.0f, 1e-5f);
    EXPECT_NEAR(transform.localScale.x, 2.0f, 1e-5f);
    EXPECT_NEAR(other.GetTransform().localScale.x, 1.5f, 1e-5f);
    EXPECT_EQ(other.GetTransform().localPosition.y, 0.0f);
    // At 0.5 the inserted tween has long ended on its target, and late is halfway from 0 to 2.
    player.Step(3);
    EXPECT_EQ(other.GetTransform().localScale.x, 2.0f);
    EXPECT_NEAR(other.GetTransform().localPosition.y, 1.0f, 1e-5f);
    player.Step(1);
    EXPECT_EQ(other.GetTransform().localPosition.y, 2.0f);
    EXPECT_FALSE(sequence->IsActive());
}

TEST_F(Sequences, RestartLoopsRewindTheChildrenAndRunTheirCallbacksEveryCycle) {
    std::vector<std::string> events;
    auto sequence = Tweens::NewSequence();
    sequence->Append(Tweens::Scale(transform, 2.0f, 0.2f))
        .AppendCallback([&] { events.push_back("up"); })
        .Append(Tweens::LocalMove(transform, Vector3{1, 0, 0}, 0.2f))
        .AppendCallback([&] { events.push_back("moved"); });
    // Two loops mean two cycles in all, not two more, and the sequence's own callback waits for
    // the last.
    sequence->SetLoops(2).OnComplete([&] { events.push_back("done"); });
    // A cycle lasts 0.4, so 0.5 is 0.1 into the second. The position is back at 0 although the
    // move has not begun again, so the rewind covers children whose turn is still to come.
    player.Step(5);  // one cycle and a bit: back near the start
    EXPECT_EQ(events, (std::vector<std::string>{"up", "moved"}));
    EXPECT_LT(transform.localScale.x, 2.0f);
    EXPECT_EQ(transform.localPosition.x, 0.0f);
    player.Step(3);
    EXPECT_EQ(events, (std::vector<std::string>{"up", "moved", "up", "moved", "done"}));
    EXPECT_EQ(transform.localScale, Vector3(2.0f));
    EXPECT_EQ(transform.localPosition.x, 1.0f);
}

TEST_F(Sequences, KillWithCompleteFinishesEveryChildInOrder) {
    std::vector<std::string> events;
    auto sequence = Tweens::NewSequence();
    TweenPtr scale = Tweens::Scale(transform, 2.0f, 1.0f);
    scale->OnComplete([&] { events.push_back("scaled"); });
    TweenPtr move = Tweens::LocalMove(transform, Vector3{0, 5, 0}, 1.0f);
    move->OnComplete([&] { events.push_back("moved"); });
    sequence->Append(scale).Append(move);
    sequence->OnComplete([&] { events.push_back("sequence"); });
    // At 0.3 the scaling is partly done and the move, due at 1.0, has not begun; completing must
    // carry both to their ends.
    player.Step(3);
    sequence->Kill(true);
    EXPECT_EQ(events, (std::vector<std::string>{"scaled", "moved", "sequence"}));
    EXPECT_EQ(transform.localScale, Vector3(2.0f));
    EXPECT_EQ(transform.localPosition, (Vector3{0, 5, 0}));
}

TEST_F(Sequences, ChildrenThatCannotBelongAreRefusedWithAWarning) {
    LogCapture log;
    auto first = Tweens::NewSequence();
    auto second = Tweens::NewSequence();
    TweenPtr forever = FloatTo(1.0f, 0.5f);
    forever->SetLoops(-1);
    // Taken in, but cut to a single play: an endless child would leave the sequence without an
    // end.
    first->Append(forever);
    second->Append(forever);  // already in `first`
    EXPECT_EQ(first->ChildCount(), 1u);
    EXPECT_EQ(second->ChildCount(), 0u);
    EXPECT_EQ(forever->Loops(), 1);
    // One frame starts the sequence, and from then on its list of children is closed.
    player.Step(1);
    first->Append(FloatTo(2.0f, 0.5f));  // too late: `first` has started
    EXPECT_EQ(first->ChildCount(), 1u);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "Sequence: a child with infinite loops plays once"));
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "Sequence: a tween can belong to one sequence only; ignoring it"));
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "Sequence: children must be added before the sequence starts; ignoring it"));
}

TEST_F(Sequences, KillingASequenceStopsItsChildrenWhereTheyAre) {
    auto sequence = Tweens::NewSequence();
    TweenPtr scale = Tweens::Scale(transform, 2.0f, 1.0f);
    TweenPtr move = Tweens::LocalMove(transform, Vector3{0, 5, 0}, 1.0f);
    // Joined, so both children are under way when the kill comes.
    sequence->Append(scale).Join(move);
    player.Step(3);
    const Vector3 scaleThen = transform.localScale;
    // Without the argument nothing is completed: the children stay where they are.
    sequence->Kill();
    // Ten more frames reach 1.3, past the end at 1.0, so a child still running would have changed
    // the scale by now.
    player.Step(10);
    EXPECT_FALSE(scale->IsActive());
    EXPECT_FALSE(move->IsActive());
    EXPECT_EQ(transform.localScale, scaleThen);
    EXPECT_EQ(tweens.ActiveCount(), 0u);
}
