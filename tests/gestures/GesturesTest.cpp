/*
 * Feeds synthetic touches, mouse input, wheel and trackpad values into the input layer and checks
 * what the tap, pan and scale recognisers report. A test registers recognisers with the gesture
 * system, injects input and steps the player, since a frame has to run before injected input shows
 * any effect. A Recorder subscribed to a recogniser copies its state at each notification, and the
 * assertions read these copies. Distances are chosen around the default thresholds at 100 dpi, so
 * the screen settings of the fixture are part of the expected numbers.
 */
#include "engine/core/Screen.h"
#include "engine/events/EventSystem.h"
#include "engine/events/PhysicsRaycaster.h"
#include "engine/gestures/DeviceInfo.h"
#include "engine/gestures/GestureSystem.h"
#include "engine/gestures/PanGestureRecognizer.h"
#include "engine/gestures/ScaleGestureRecognizer.h"
#include "engine/gestures/TapGestureRecognizer.h"
#include "engine/input/Input.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/Camera.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/HeadlessPlayer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tilvo::engine;
using State = GestureRecognizer::State;

namespace {

// What a subscriber saw, one entry per notification.
struct Recorder {
    // A copy of the values at the time of the notification; the recogniser goes on changing its
    // own. The defaults of multiplier and zoom remain for gestures that are not a scale.
    struct Entry {
        State state;
        Vector2 focus, delta, distance, velocity;
        float multiplier = 1, zoom = 0;
        int tracked = 0;
    };
    std::vector<Entry> entries;

    // The callback captures this, so the Recorder must stay at its address for as long as the
    // gesture can notify.
    void Attach(GestureRecognizer& gesture) {
        gesture.AddStateUpdated([this](GestureRecognizer& g) {
            Entry e{g.GetState(), {g.FocusX(), g.FocusY()}, {g.DeltaX(), g.DeltaY()}, {g.DistanceX(), g.DistanceY()},
                    {g.VelocityX(), g.VelocityY()}};
            if (auto* scale = dynamic_cast<ScaleGestureRecognizer*>(&g)) {
                e.multiplier = scale->ScaleMultiplier();
                e.zoom = scale->ZoomAmount();
            }
            e.tracked = g.CurrentTrackedTouches();
            entries.push_back(e);
        });
    }
    std::vector<State> States() const {
        std::vector<State> states;
        for (const Entry& e : entries) states.push_back(e.state);
        return states;
    }
    std::vector<Entry> Executing() const {
        std::vector<Entry> out;
        for (const Entry& e : entries)
            if (e.state == State::Executing) out.push_back(e);
        return out;
    }
    // Needs at least one entry.
    const Entry& Last() const { return entries.back(); }
};

// 100 dpi: one unit (inch) is 100 pixels, so the default thresholds are tap 10 px, pan 5 px, pinch 15 px.
struct GestureFixture : ::testing::Test {
    // The members are constructed before this body runs, but the recognisers are created in the
    // tests, after the dpi is set.
    GestureFixture() { Screen::Set(800, 600, 100); }
    // The screen is global state, so the size and dpi are put back for tests that run later in the
    // same process.
    ~GestureFixture() override { Screen::Set(1280, 720, 96); }

    HeadlessPlayer player;  // 60 frames per second
    EventSystem events;
    Input input{player.GetScene()};
    GestureSystem gestures{player.GetScene(), input};

    void Down(int finger, Vector2 p) { input.InjectTouch(finger, TouchPhase::Began, p); }
    void Move(int finger, Vector2 p) { input.InjectTouch(finger, TouchPhase::Moved, p); }
    void Up(int finger, Vector2 p) { input.InjectTouch(finger, TouchPhase::Ended, p); }
    void Step(int frames = 1) { player.Step(frames); }
    // One finger from `from`, moving `perFrame` for `frames` frames, then lifted where it stopped.
    Vector2 Drag(int finger, Vector2 from, Vector2 perFrame, int frames) {
        // The touch gets a frame of its own before it moves, so the recogniser sees a start
        // position distinct from the first move.
        Down(finger, from);
        Step();
        Vector2 p = from;
        for (int i = 0; i < frames; ++i) {
            p += perFrame;
            Move(finger, p);
            Step();
        }
        // Lifted at the last moved position, so the release itself adds no movement.
        Up(finger, p);
        Step();
        return p;
    }
};

void ExpectNear(Vector2 actual, Vector2 expected, float tolerance, const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
}

}  // namespace

// Each case runs the same script: press, one frame, optional move, hold, release. Six held frames
// are 0.1 s and thirty are 0.5 s. A wobble of 6 pixels stays within the 10 pixel threshold and 15
// exceeds it. The mouse cases go through button 0 and must give the same result as a finger.
TEST_F(GestureFixture, TapIsAQuickStillTouchFocusedWhereItWentDown) {
    struct Case {
        std::string name;
        bool mouse;
        float movePixels;
        int holdFrames;
        std::vector<State> states;
    };
    const std::vector<Case> cases = {
        {"finger tap", false, 0, 6, {State::Ended}},
        {"mouse click", true, 0, 6, {State::Ended}},
        {"small wobble", false, 6, 6, {State::Ended}},
        {"moved beyond the threshold", false, 15, 6, {State::Failed}},
        {"held too long", false, 0, 30, {State::Failed}},
    };
    for (const Case& c : cases) {
        TapGestureRecognizer tap;
        Recorder recorder;
        recorder.Attach(tap);
        gestures.Register(tap);
        const Vector2 start{300, 200}, end = start + Vector2(c.movePixels, 0);
        if (c.mouse) {
            input.InjectMousePosition(start);
            input.InjectMouseButton(0, true);
        } else {
            Down(4, start);
        }
        Step();
        if (c.mouse) input.InjectMousePosition(end);
        else Move(4, end);
        // One of the held frames has already run between press and move.
        Step(c.holdFrames - 1);
        if (c.mouse) input.InjectMouseButton(0, false);
        else Up(4, end);
        Step(2);
        EXPECT_EQ(recorder.States(), c.states) << c.name;
        // After a wobble the focus must still be the point of the press, not the point of the
        // release.
        if (c.states == std::vector<State>{State::Ended}) ExpectNear(recorder.Last().focus, start, 1e-4f, c.name);
        // Ended and Failed are not lasting: two frames after the release the recogniser is ready
        // for another tap.
        EXPECT_EQ(tap.GetState(), State::Possible) << c.name;
        // The recogniser lives for one iteration, so it is withdrawn before it goes out of scope
        // and cannot react to the next case.
        gestures.Unregister(tap);
    }
}

TEST_F(GestureFixture, DragBecomesAPanWhoseDeltasAddUpAndWhoseReleaseKeepsTheVelocity) {
    struct Case {
        std::string name;
        int holdFramesBeforeRelease;
        Vector2 releaseVelocity;
    };
    const std::vector<Case> cases = {
        {"released while moving", 0, {240, 120}},  // 4 and 2 pixels per frame at 60 frames per second
        {"held still before release", 10, {0, 0}},
    };
    for (const Case& c : cases) {
        PanGestureRecognizer pan;
        Recorder recorder;
        recorder.Attach(pan);
        gestures.Register(pan);
        const Vector2 start{100, 100};
        Down(1, start);
        Step();
        Vector2 p = start;
        // One move covers about 4.5 pixels and stays below the 5 pixel threshold, so the pan
        // begins with the second. The thirty moves add up to (120, 60).
        for (int i = 0; i < 30; ++i) {
            p += Vector2(4, 2);
            Move(1, p);
            Step();
        }
        // Ten still frames, a sixth of a second, are enough for the velocity to drop to zero; with
        // 0 the finger is lifted right after its last move.
        Step(c.holdFramesBeforeRelease);
        Up(1, p);
        Step();

        const std::vector<State> states = recorder.States();
        ASSERT_GE(states.size(), 3u) << c.name;
        EXPECT_EQ(states.front(), State::Began) << c.name;
        EXPECT_EQ(states.back(), State::Ended) << c.name;
        Vector2 sum{0, 0};
        // The executing updates alone must add up to the whole drag, so the first of them has to
        // include the distance travelled before the threshold was crossed.
        for (const auto& e : recorder.Executing()) sum += e.delta;
        ExpectNear(sum, {120, 60}, 1e-3f, c.name + " deltas");
        ExpectNear(recorder.Last().distance, {120, 60}, 1e-3f, c.name + " distance");
        ExpectNear(recorder.Last().focus, p, 1e-3f, c.name + " focus");
        ExpectNear(recorder.Last().velocity, c.releaseVelocity, 0.05f, c.name + " velocity");
        gestures.Unregister(pan);
    }
}

// The drag covers 8 pixels: more than the 5 that start a pan, less than the 10 that a tap allows.
// The tap would therefore succeed on its own, and its failure can come just from the pan
// beginning. Both registration orders are tried, because the outcome must not depend on which
// recogniser is updated first.
TEST_F(GestureFixture, PanThatBeginsFailsAPendingTapUnlessTheyMayRunTogether) {
    struct Case {
        bool tapRegisteredFirst;
        bool simultaneous;
        std::vector<State> tapStates;
    };
    const std::vector<Case> cases = {
        {true, false, {State::Failed}},
        {false, false, {State::Failed}},
        {true, true, {State::Ended}},  // 8 pixels: a pan, yet still within the tap's 10
    };
    for (const Case& c : cases) {
        TapGestureRecognizer tap;
        PanGestureRecognizer pan;
        Recorder tapRecorder, panRecorder;
        tapRecorder.Attach(tap);
        panRecorder.Attach(pan);
        // Permission given on the pan's side is enough for the pair; the tap is not told anything.
        if (c.simultaneous) pan.AllowSimultaneousExecution(tap);
        if (c.tapRegisteredFirst) gestures.Register(tap);
        gestures.Register(pan);
        if (!c.tapRegisteredFirst) gestures.Register(tap);

        Drag(1, {300, 300}, {2, 0}, 4);
        const std::string name = std::string(c.tapRegisteredFirst ? "tap first" : "pan first") + (c.simultaneous ? ", together" : "");
        EXPECT_EQ(tapRecorder.States(), c.tapStates) << name;
        EXPECT_EQ(panRecorder.States().front(), State::Began) << name;
        EXPECT_EQ(panRecorder.States().back(), State::Ended) << name;
        gestures.Unregister(tap);
        gestures.Unregister(pan);
    }
}

// The pan follows the centre of its tracked fingers, which would jump when a finger joins. In the
// third frame finger 1 is at 118 and finger 2 lands at 200, moving the centre from 112 to 159. The
// expected delta is still 6, so a join must shift the reference point without being reported as
// movement.
TEST_F(GestureFixture, PanTracksAtMostItsMaximumOfTouchesAndFingersJoiningDoNotJerkIt) {
    PanGestureRecognizer pan;
    pan.MaximumNumberOfTouchesToTrack = 2;
    Recorder recorder;
    recorder.Attach(pan);
    gestures.Register(pan);
    Down(1, {100, 100});
    Step();
    // The first move of 6 pixels already exceeds the 5 pixel threshold, so all six moves give an
    // executing update.
    for (int i = 1; i <= 6; ++i) {
        Move(1, {100 + 6.0f * i, 100});
        if (i == 3) {  // two more fingers join mid-drag; only one of them is tracked
            Down(2, {200, 100});
            Down(3, {300, 100});
        } else if (i > 3) {
            Move(2, {200 + 6.0f * (i - 3), 100});
            // If this finger were tracked as well, the average delta would be (6 + 6 + 60) / 3 =
            // 24 instead of 6.
            Move(3, {300 + 60.0f * (i - 3), 100});  // untracked: must not pull the gesture
        }
        Step();
    }
    const auto executing = recorder.Executing();
    ASSERT_EQ(executing.size(), 6u);
    for (std::size_t i = 0; i < executing.size(); ++i) {
        ExpectNear(executing[i].delta, {6, 0}, 1e-4f, "delta " + std::to_string(i));
        // The second finger counts from the frame in which it lands, the third update, index 2.
        EXPECT_EQ(executing[i].tracked, i < 2 ? 1 : 2) << i;
    }
    // Finger 1 ends at 136 and finger 2 at 218, so the focus is 177; the third finger, by then at
    // 480, has no part in it.
    ExpectNear(executing.back().focus, {(136 + 218) / 2.0f, 100}, 1e-4f, "focus");
}

// Each multiplier is the ratio to the previous span, not to the span at the start. When the
// fingers close in, the zoom is negative and uses the inverse ratio, so opening and closing by the
// same factor give amounts of equal size.
TEST_F(GestureFixture, TwoFingerPinchReportsZoomAmountsFromEachUpdatesScaleChange) {
    ScaleGestureRecognizer scale;
    scale.ZoomSpeed = 20;
    Recorder recorder;
    recorder.Attach(scale);
    gestures.Register(scale);

    Down(1, {350, 300});
    Down(2, {450, 300});
    Step();
    std::vector<float> spans;
    float span = 100;
    // Moves both fingers by the same amount around x = 400, which keeps the focus fixed while the
    // span changes. The last span is remembered for the release.
    auto setSpan = [&](float s) {
        span = s;
        Move(1, {400 - s / 2, 300});
        Move(2, {400 + s / 2, 300});
        Step();
    };
    for (float s : {110.0f, 120.0f, 130.0f, 140.0f, 150.0f, 160.0f, 150.0f, 140.0f, 130.0f, 120.0f}) setSpan(s);
    // Lifting one of the two fingers is enough to end the pinch.
    Up(2, {400 + span / 2, 300});
    Step();

    // The threshold (15 px) is crossed at 120: that update reports the change from the start (100).
    const std::vector<float> expected = {120.f / 100, 130.f / 120, 140.f / 130, 150.f / 140, 160.f / 150,
                                         150.f / 160, 140.f / 150, 130.f / 140, 120.f / 130};
    const auto executing = recorder.Executing();
    // Ten spans give nine updates, because 110 is just 10 pixels from the start and stays below
    // the threshold. Turning back at 160 needs no new threshold.
    ASSERT_EQ(executing.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const float m = expected[i];
        EXPECT_NEAR(executing[i].multiplier, m, 1e-5f) << i;
        EXPECT_NEAR(executing[i].zoom, m > 1 ? m * 20 : -(1 / m) * 20, 1e-3f) << i;
        ExpectNear(executing[i].focus, {400, 300}, 1e-4f, "focus");
    }
    // 120 / 100 = 1.2, times the speed of 20, gives 24.
    EXPECT_NEAR(executing.front().zoom, 24.0f, 1e-4f);
    // The first closing step, from 160 to 150: the inverse ratio 160 / 150 times 20, with a minus
    // sign.
    EXPECT_NEAR(executing[5].zoom, -21.33333f, 1e-3f);
    EXPECT_EQ(recorder.States().front(), State::Began);
    EXPECT_EQ(recorder.States().back(), State::Ended);
}

TEST_F(GestureFixture, WheelAndTrackpadMagnifyDriveThePinch) {
    struct Case {
        float wheel, magnify, multiplier, zoom;
    };
    // A wheel notch multiplies by 1.1, so two notches back divide by 1.21 and give a zoom of -1.21
    // * 20 = -24.2. A magnify value is added to 1: 0.25 gives 1.25, and -0.2 gives 0.8, whose
    // inverse 1.25 makes the zoom -25.
    const std::vector<Case> cases = {
        {1, 0, 1.1f, 22.0f},
        {-2, 0, 1 / 1.21f, -24.2f},
        {0, 0.25f, 1.25f, 25.0f},
        {0, -0.2f, 0.8f, -25.0f},
    };
    for (const Case& c : cases) {
        ScaleGestureRecognizer scale;
        scale.ZoomSpeed = 20;
        Recorder recorder;
        recorder.Attach(scale);
        gestures.Register(scale);
        input.InjectMousePosition({123, 45});
        if (c.wheel != 0) input.InjectMouseWheel(c.wheel);
        if (c.magnify != 0) input.InjectPinch(c.magnify);
        // Began and Executing both arrive within this frame; wheel and magnify input has no
        // threshold to cross first.
        Step();
        Step();  // the wheel rests: the zoom ends
        EXPECT_EQ(recorder.States(), (std::vector<State>{State::Began, State::Executing, State::Ended})) << c.wheel << "/" << c.magnify;
        ASSERT_EQ(recorder.Executing().size(), 1u);
        EXPECT_NEAR(recorder.Executing()[0].multiplier, c.multiplier, 1e-5f);
        EXPECT_NEAR(recorder.Executing()[0].zoom, c.zoom, 1e-3f);
        ExpectNear(recorder.Executing()[0].focus, {123, 45}, 1e-4f, "focus");
        gestures.Unregister(scale);
    }
}

// Whether a gesture is accepted depends on the object under the finger when it goes down, not on
// where it moves later. The board itself has no collider; the hit lands on its child piece, so
// children have to count as part of the restricted object.
TEST_F(GestureFixture, RestrictedRecognisersTakeOnlyTouchesThatStartOnTheirObject) {
    GameObject& cameraObject = player.GetScene().CreateObject("camera");
    cameraObject.GetTransform().localPosition = {0, 0, -10};
    const Camera& camera = cameraObject.AddComponent<Camera>();
    cameraObject.AddComponent<PhysicsRaycaster>();
    GameObject& board = player.GetScene().CreateObject("board");
    GameObject& piece = player.GetScene().CreateObject("piece", &board.GetTransform());
    piece.AddComponent<BoxCollider>();
    GameObject& other = player.GetScene().CreateObject("other");
    other.GetTransform().localPosition = {3, 0, 0};
    other.AddComponent<BoxCollider>();

    // Going through the camera keeps the touch points on the objects whatever the projection; the
    // conversion to Vector2 drops the depth.
    const auto screen = [&](Vector3 world) { return Vector2(camera.WorldToScreenPoint(world)); };
    const Vector2 onPiece = screen({0, 0, 0}), onOther = screen({3, 0, 0}), onNothing = screen({-3, 0, 0});
    struct Case {
        std::string name;
        bool pan;
        Vector2 from, to;
        bool recognised;
    };
    const std::vector<Case> cases = {
        {"tap on a child of the object", false, onPiece, onPiece, true},
        {"tap on another object", false, onOther, onOther, false},
        {"tap on empty space", false, onNothing, onNothing, false},
        {"drag starting on the object", true, onPiece, onNothing, true},
        {"drag ending on the object", true, onNothing, onPiece, false},
    };
    for (const Case& c : cases) {
        TapGestureRecognizer tap;
        PanGestureRecognizer pan;
        // The cast gives both branches the common base type, without which the conditional
        // expression does not compile.
        GestureRecognizer& gesture = c.pan ? static_cast<GestureRecognizer&>(pan) : tap;
        gesture.SetPlatformSpecificView(&board);
        Recorder recorder;
        recorder.Attach(gesture);
        gestures.Register(gesture);
        // For the tap cases both points are equal, so the drag becomes a still touch.
        Drag(2, c.from, (c.to - c.from) / 5.0f, 5);
        const bool recognised = !recorder.entries.empty() && recorder.Last().state == State::Ended;
        EXPECT_EQ(recognised, c.recognised) << c.name;
        if (!c.recognised) {
            // A touch that starts elsewhere is ignored altogether: not even a Failed notification
            // is sent.
            EXPECT_TRUE(recorder.entries.empty()) << c.name;
        }
        gestures.Unregister(gesture);
    }
}

// During the first tap the first handler removes the second, which has not had its turn yet, and
// then itself while it is still running. The second tap finds no handler left, so the list holds a
// single entry.
TEST_F(GestureFixture, SubscribersRemovedDuringANotificationAreNotCalledAgain) {
    TapGestureRecognizer tap;
    std::vector<std::string> calls;
    // Both ids are declared ahead of the handlers, which capture them by reference and read them
    // when the tap fires, after the assignments below.
    int second = 0;
    int first = 0;
    first = tap.AddStateUpdated([&](GestureRecognizer& g) {
        calls.push_back("first");
        g.RemoveStateUpdated(second);
        g.RemoveStateUpdated(first);
    });
    second = tap.AddStateUpdated([&](GestureRecognizer&) { calls.push_back("second"); });
    gestures.Register(tap);
    // Two still touches, each short enough to count as a tap.
    for (int i = 0; i < 2; ++i) Drag(1, {10, 10}, {0, 0}, 2);
    EXPECT_EQ(calls, std::vector<std::string>{"first"});
    EXPECT_EQ(GestureSystem::Current(), &gestures);
}

// The conversion divides by the dpi: 50 pixels are 0.5 at 100 dpi and 0.125 at 400. With a dpi of
// 0 the assumed 96 makes 48 pixels 0.5 and avoids a division by zero. The way back must return the
// same pixels.
TEST(DeviceInfoTest, PixelsToUnitsIsInchesFromTheScreenDpi) {
    struct Case {
        float dpi, pixels, units;
    };
    const std::vector<Case> cases = {{100, 50, 0.5f}, {400, 50, 0.125f}, {0, 48, 0.5f}};  // 0: unknown, 96 assumed
    for (const Case& c : cases) {
        Screen::Set(800, 600, c.dpi);
        EXPECT_FLOAT_EQ(DeviceInfo::PixelsToUnits(c.pixels), c.units) << c.dpi;
        EXPECT_FLOAT_EQ(DeviceInfo::UnitsToPixels(c.units), c.pixels) << c.dpi;
    }
    // This test does not use the fixture, so it resets the screen itself, to the same values as
    // the fixture's destructor.
    Screen::Set(1280, 720, 96);
}
