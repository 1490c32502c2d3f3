/*
 * Injects keys, mouse, touches and pad input into an Input and checks what it reports after each
 * step of a headless player. Injected events wait for the next Step, which turns them into the
 * state of one frame, so the tests follow the pattern inject, step, read. Down and up flags,
 * deltas and wheel movement last a single frame, while held keys and stick positions persist. The
 * last test needs no player and checks the key name tables.
 */
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/scene/HeadlessPlayer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tilvo::engine;

namespace {

// The player comes first because Input is built from its scene; members are initialised in order
// of declaration.
struct InputFixture : ::testing::Test {
    HeadlessPlayer player;
    Input input{player.GetScene()};
};

// Packs the three queries into one string, so a whole frame compares at once: "DH-" is the frame
// of the press, "-H-" a later one while held, "--U" the release.
std::string KeyStates(const Input& input, KeyCode key) {
    return std::string(input.GetKeyDown(key) ? "D" : "-") + (input.GetKey(key) ? "H" : "-") + (input.GetKeyUp(key) ? "U" : "-");
}

}  // namespace

TEST_F(InputFixture, KeysAreDownForOneFrameHeldUntilReleasedAndUpForOneFrame) {
    std::vector<std::string> frames;
    input.InjectKey(KeyCode::BackQuote, true);
    player.Step();
    frames.push_back(KeyStates(input, KeyCode::BackQuote));
    player.Step();
    frames.push_back(KeyStates(input, KeyCode::BackQuote));
    input.InjectKey(KeyCode::BackQuote, false);
    player.Step();
    frames.push_back(KeyStates(input, KeyCode::BackQuote));
    player.Step();
    frames.push_back(KeyStates(input, KeyCode::BackQuote));
    // The press frame counts as held too, while the release frame does not.
    EXPECT_EQ(frames, (std::vector<std::string>{"DH-", "-H-", "--U", "---"}));
    EXPECT_EQ(Input::Current(), &input);
}

// Both halves of a tap arrive before one Step. If they were merged the tap would vanish, so the
// press shows in the first frame and the release is carried over to the second, for keys, mouse
// buttons and touches alike.
TEST_F(InputFixture, PressAndReleaseWithinOneFrameAreSeenInTwoFrames) {
    input.InjectKey(KeyCode::R, true);
    input.InjectKey(KeyCode::R, false);
    input.InjectMouseButton(0, true);
    input.InjectMouseButton(0, false);
    input.InjectTouch(3, TouchPhase::Began, {10, 20});
    input.InjectTouch(3, TouchPhase::Ended, {10, 20});
    player.Step();
    EXPECT_EQ(KeyStates(input, KeyCode::R), "DH-");
    EXPECT_TRUE(input.GetMouseButtonDown(0));
    ASSERT_EQ(input.TouchCount(), 1);
    EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Began);
    player.Step();
    EXPECT_EQ(KeyStates(input, KeyCode::R), "--U");
    EXPECT_TRUE(input.GetMouseButtonUp(0));
    ASSERT_EQ(input.TouchCount(), 1);
    EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Ended);
    player.Step();
    // An ended touch is listed for one frame only, then dropped.
    EXPECT_EQ(input.TouchCount(), 0);
    EXPECT_FALSE(input.GetMouseButton(0));
}

TEST_F(InputFixture, PadButtonsPressLikeKeysAndAxesHoldTheirLastPosition) {
    auto states = [this](PadButton b) {
        return std::string(input.GetPadButtonDown(b) ? "D" : "-") + (input.GetPadButton(b) ? "H" : "-") + (input.GetPadButtonUp(b) ? "U" : "-");
    };
    input.InjectPadButton(PadButton::A, true);
    input.InjectPadButton(PadButton::A, false);  // a quick press is still seen
    input.InjectPadAxis(PadAxis::RightX, 0.7f);
    // Outside the range of an axis on purpose: -3 has to read as -1.
    input.InjectPadAxis(PadAxis::LeftY, -3.0f);
    player.Step();
    EXPECT_EQ(states(PadButton::A), "DH-");
    EXPECT_FLOAT_EQ(input.GetPadAxis(PadAxis::RightX), 0.7f);
    EXPECT_FLOAT_EQ(input.GetPadAxis(PadAxis::LeftY), -1.0f) << "clamped";
    player.Step();
    EXPECT_EQ(states(PadButton::A), "--U");
    EXPECT_FLOAT_EQ(input.GetPadAxis(PadAxis::RightX), 0.7f) << "a stick stays where it was last reported";
    player.Step();
    EXPECT_EQ(states(PadButton::A), "---");
    input.InjectPadButton(PadButton::B, true);
    player.Step();
    // Takes effect without a Step: the held button is released and the stick, still at 0.7 until
    // now, returns to 0.
    input.Clear();  // the window lost focus
    EXPECT_FALSE(input.GetPadButton(PadButton::B));
    EXPECT_FLOAT_EQ(input.GetPadAxis(PadAxis::RightX), 0.0f);
}

// Each row is one frame: the events injected before the step, then the phase, position and delta
// expected after it.
TEST_F(InputFixture, TouchesGoThroughTheirPhasesWithPerFrameDeltas) {
    struct Step {
        std::vector<std::pair<TouchPhase, Vector2>> inject;
        TouchPhase phase;
        Vector2 position, delta;
    };
    // Two moves in one frame add up: from (100, 50) through (104, 50) to (110, 47) is a single
    // Moved with delta (10, -3). The row without events keeps the finger, now Stationary with no
    // delta. The end still reports its own movement of (1, 0).
    const std::vector<Step> steps = {
        {{{TouchPhase::Began, {100, 50}}}, TouchPhase::Began, {100, 50}, {0, 0}},
        {{{TouchPhase::Moved, {104, 50}}, {TouchPhase::Moved, {110, 47}}}, TouchPhase::Moved, {110, 47}, {10, -3}},
        {{}, TouchPhase::Stationary, {110, 47}, {0, 0}},
        {{{TouchPhase::Ended, {111, 47}}}, TouchPhase::Ended, {111, 47}, {1, 0}},
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        for (const auto& [phase, position] : steps[i].inject) input.InjectTouch(7, phase, position);
        player.Step();
        ASSERT_EQ(input.TouchCount(), 1) << "step " << i;
        const Touch& t = input.GetTouch(0);
        EXPECT_EQ(t.fingerId, 7);
        EXPECT_EQ(t.phase, steps[i].phase) << "step " << i;
        EXPECT_EQ(t.position, steps[i].position) << "step " << i;
        EXPECT_EQ(t.deltaPosition, steps[i].delta) << "step " << i;
    }
    player.Step();
    EXPECT_EQ(input.TouchCount(), 0);
}

TEST_F(InputFixture, MouseAxesFollowThisFramesMovementAndTheMouseLendsItselfAsAFinger) {
    // Gives the mouse a starting point a frame earlier, so the next position is measured from
    // (200, 100).
    input.InjectMousePosition({200, 100});
    player.Step();
    input.InjectMousePosition({230, 80});
    input.InjectMouseButton(0, true);
    input.InjectMouseWheel(-1.5f);
    player.Step();
    // The axes are a tenth of the movement: 30 across gives 3.0, and 80 - 100 = -20 gives -2.0.
    EXPECT_FLOAT_EQ(input.GetAxis("Mouse X"), 3.0f);
    EXPECT_FLOAT_EQ(input.GetAxis("Mouse Y"), -2.0f);
    EXPECT_FLOAT_EQ(input.MouseScrollDelta(), -1.5f);
    ASSERT_EQ(input.Pointers().size(), 1u);
    // The press starts a new pointer, so its delta is zero although the mouse itself moved in this
    // frame.
    EXPECT_EQ(input.Pointers()[0], (Touch{Input::MouseTouchId, {230, 80}, {0, 0}, TouchPhase::Began}));

    input.InjectMousePosition({240, 80});
    player.Step();
    // Wheel movement belongs to the frame it came in and is not carried on.
    EXPECT_FLOAT_EQ(input.MouseScrollDelta(), 0.0f);
    ASSERT_EQ(input.Pointers().size(), 1u);
    EXPECT_EQ(input.Pointers()[0], (Touch{Input::MouseTouchId, {240, 80}, {10, 0}, TouchPhase::Moved}));

    input.InjectTouch(1, TouchPhase::Began, {5, 5});  // a real finger takes over from the mouse
    player.Step();
    // The mouse did not move in this frame, so its axis is back at zero. Its button is still down,
    // yet the finger is the sole pointer.
    EXPECT_FLOAT_EQ(input.GetAxis("Mouse X"), 0.0f);
    ASSERT_EQ(input.Pointers().size(), 1u);
    EXPECT_EQ(input.Pointers()[0].fingerId, 1);
}

TEST_F(InputFixture, UnknownAxisReadsZeroAndLogsOnce) {
    LogCapture log;
    EXPECT_EQ(input.GetAxis("Horizontal"), 0.0f);
    EXPECT_EQ(input.GetAxis("Horizontal"), 0.0f);
    // Two reads, one line: the warning is not repeated for a name already reported.
    EXPECT_EQ(log.Count("INPUT unknown axis \"Horizontal\""), 1);
}

TEST(KeyCodeTest, NamesMapBothWays) {
    const std::vector<std::pair<std::string, KeyCode>> cases = {
        {"BackQuote", KeyCode::BackQuote}, {"Q", KeyCode::Q},         {"Alpha0", KeyCode::Alpha0},
        {"Alpha9", KeyCode::Alpha9},       {"F12", KeyCode::F12},     {"LeftArrow", KeyCode::LeftArrow},
        {"RightShift", KeyCode::RightShift}, {"Tab", KeyCode::Tab},   {"Minus", KeyCode::Minus},
    };
    // Goes from name to key and back, so an entry wrong in either direction fails with its name.
    for (const auto& [name, key] : cases) {
        EXPECT_EQ(KeyCodeFromName(name), key) << name;
        EXPECT_EQ(KeyCodeName(key), name);
    }
    EXPECT_EQ(KeyCodeFromName("Hyper"), KeyCode::None);
    EXPECT_EQ(AlphaKey(4), KeyCode::Alpha4);
    // Digits alone have a key: 4 gives Alpha4, while 10 is out of range and gives None, as an
    // unknown name does.
    EXPECT_EQ(AlphaKey(10), KeyCode::None);
}
