/*
 * Drives a GesturePanOrbit with injected touches in a headless scene and checks the camera's
 * angles, distance and remaining speed. The fixture puts the camera ten units from a box, joins
 * both to the orbit component and steps once before a test begins. Touches are injected first and
 * then taken up by a step of one sixtieth of a second, so expected angles follow from pixels,
 * speed and frame time. The distance test sets the zoom speed directly instead of using fingers. A
 * derived fixture changes the component's settings through a hook called during set-up.
 */
#include "camera/GesturePanOrbit.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/runtime/EngineRuntime.h"
#include "engine/scene/HeadlessPlayer.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

using namespace tilvo;
using namespace tilvo::engine;

namespace {
class Orbit : public ::testing::Test {
protected:
    static constexpr float Dt = 1.0f / 60.0f;

    void SetUp() override {
        Scene& scene = player.GetScene();
        target = &scene.CreateObject("Board");
        target->AddComponent<BoxCollider>().size = Vector3(2);
        GameObject& cameraObject = scene.CreateObject("Camera");
        cameraObject.AddComponent<Camera>();
        cameraObject.GetTransform().localPosition = {0, 0, -10};
        orbiter = &cameraObject.GetTransform();
        // The references, the speeds and whatever Configure() changes are all assigned before
        // construction ends, so the component never runs a frame half set up.
        scene.BeginConstruction();
        orbit = &scene.CreateObject("Orbit").AddComponent<GesturePanOrbit>();
        orbit->OrbitTarget = &target->GetTransform();
        orbit->Orbiter = orbiter;
        orbit->OrbitXSpeed = -5;  // spin speed 5
        orbit->OrbitYSpeed = 5;
        Configure(*orbit);
        scene.EndConstruction();
        player.Step();
    }
    virtual void Configure(GesturePanOrbit&) {}

    // A drag from the centre by (dx, dy) pixels over `frames` frames, then the finger lifts.
    void Drag(float dx, float dy, int frames, bool lift = true) {
        const Vector2 start{640, 360};
        Input& input = runtime.GetInput();
        input.InjectTouch(0, TouchPhase::Began, start);
        player.Step();
        for (int i = 1; i <= frames; ++i) {
            // Equal shares of the way: 120 pixels over 6 frames move 20 per frame. The last move
            // reaches the full offset, so lifting the finger at that same point adds no motion.
            input.InjectTouch(0, TouchPhase::Moved, start + Vector2(dx, dy) * (static_cast<float>(i) / frames));
            player.Step();
        }
        // Without the lift the finger stays down, and the angles can be read before any coasting
        // begins.
        if (lift) {
            input.InjectTouch(0, TouchPhase::Ended, start + Vector2(dx, dy));
            player.Step();
        }
    }
    float Distance() const { return glm::distance(orbiter->Position(), target->GetTransform().Position()); }

    // Declared before `runtime`, which is built on this player's scene and so has to be destroyed
    // first.
    HeadlessPlayer player{Dt};
    EngineRuntime runtime{player.GetScene(), {.Network = false}};
    GameObject* target = nullptr;
    Transform* orbiter = nullptr;
    GesturePanOrbit* orbit = nullptr;
};

class OrbitLockedAxes : public Orbit {
    void Configure(GesturePanOrbit& o) override {
        o.AllowMovementOnBothAxisSimultaneously = false;
        o.OrbitXMaxDegrees = 30;
    }
};
}  // namespace

TEST_F(Orbit, DragRotatesBySpeedTimesPixelsTimesFrameTime) {
    Drag(120, 0, 6, false);
    // 5 * 120 / 60 = 10 degrees, however many frames the drag is spread over.
    EXPECT_NEAR(orbit->YDegrees(), 5 * 120 * Dt, 1e-3f);
    EXPECT_NEAR(orbit->XDegrees(), 0, 1e-6f);
    // Turning right about the up axis by a positive angle moves the camera from -z toward -x.
    EXPECT_LT(orbiter->Position().x, 0);
    EXPECT_NEAR(Distance(), 10, 1e-3f);

    Drag(0, 60, 3, false);
    // The X speed is negative, so dragging up by 60 pixels pitches by -5 degrees.
    EXPECT_NEAR(orbit->XDegrees(), -5 * 60 * Dt, 1e-3f);
}

TEST_F(Orbit, ReleaseCoastsAndDecaysByTheInertiaEachFrame) {
    Drag(200, 0, 4);
    const float released = orbit->PanVelocity().x;
    ASSERT_GT(released, 0);
    const float before = orbit->YDegrees();
    player.Step();
    const float next = orbit->PanVelocity().x;
    EXPECT_NEAR(next / released, 0.925f, 1e-4f);
    // The frame turns by the velocity from before its own decay, which is why `released` and not
    // `next` appears here.
    EXPECT_NEAR(orbit->YDegrees() - before, 5 * released * Dt, 1e-3f);
    // 0.925 to the power of 200 is about 0.0000002, so even a velocity of 50 has long fallen below
    // the bound.
    player.Step(200);
    EXPECT_LT(std::abs(orbit->PanVelocity().x), 1e-4f);
}

TEST_F(Orbit, DistanceClampStopsEveryMotion) {
    orbit->SetZoomSpeed(400);  // toward the target
    player.Step(3);
    // The test sets no lower limit, so 5 is the component's own default. Reaching it also has to
    // clear the zoom speed, or the camera would go on pushing against the limit.
    EXPECT_NEAR(Distance(), 5, 1e-3f);
    EXPECT_EQ(orbit->CurrentZoomSpeed(), 0);
    EXPECT_EQ(orbit->PanVelocity(), Vector2(0, 0));

    orbit->MaximumDistance = 12;
    // A negative speed moves away from the target, this time up to the maximum of 12 set just
    // above.
    orbit->SetZoomSpeed(-2000);
    player.Step(2);
    EXPECT_NEAR(Distance(), 12, 1e-3f);
    EXPECT_EQ(orbit->CurrentZoomSpeed(), 0);

    orbit->SetZoomSpeed(0.01f);  // too slow to matter: dropped
    // Compared exactly below: a speed under the threshold must not move the camera even slightly.
    const Vector3 before = orbiter->Position();
    player.Step();
    EXPECT_EQ(orbit->CurrentZoomSpeed(), 0);
    EXPECT_EQ(orbiter->Position(), before);
}

TEST_F(Orbit, PinchSpreadZoomsTowardTheTarget) {
    Input& input = runtime.GetInput();
    input.InjectTouch(0, TouchPhase::Began, {600, 360});
    input.InjectTouch(1, TouchPhase::Began, {680, 360});
    player.Step();
    for (int i = 1; i <= 5; ++i) {
        // The fingers start 80 pixels apart and each moves 20 outward per frame, so after five
        // frames they are at 500 and 780, which is 280 apart.
        input.InjectTouch(0, TouchPhase::Moved, {600.0f - 20 * i, 360});
        input.InjectTouch(1, TouchPhase::Moved, {680.0f + 20 * i, 360});
        player.Step();
    }
    EXPECT_LT(Distance(), 10);
    input.InjectTouch(0, TouchPhase::Ended, {500, 360});
    input.InjectTouch(1, TouchPhase::Ended, {780, 360});
    player.Step();
}

TEST_F(OrbitLockedAxes, MostlySidewaysDragTurnsOnlyAboutUpAndPitchStaysWithinLimit) {
    Drag(150, 20, 5, false);
    // 1 stands for turning about the up axis and 0, after the release, for no lock. Unlocked, the
    // 20 pixels of upward drift would have pitched the camera by about 1.7 degrees.
    EXPECT_EQ(orbit->LockedAxis(), 1);
    EXPECT_NEAR(orbit->XDegrees(), 0, 1e-6f);
    EXPECT_GT(orbit->YDegrees(), 0);
    runtime.GetInput().InjectTouch(0, TouchPhase::Ended, {790, 380});
    player.Step();
    EXPECT_EQ(orbit->LockedAxis(), 0);

    Drag(0, -2000, 4);  // would pitch by +166 degrees
    // -5 * -2000 / 60 is about 166.7 degrees, cut to the 30 set by the fixture.
    EXPECT_NEAR(orbit->XDegrees(), 30, 1e-3f);
    player.Step(30);  // coasting cannot pass the limit either
    EXPECT_LE(orbit->XDegrees(), 30 + 1e-3f);
}
