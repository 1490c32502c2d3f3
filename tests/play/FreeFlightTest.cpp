#include "camera/MovementControl.h"
#include "camera/ViewShortcuts.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/physics/BoxCollider.h"
#include "engine/runtime/EngineRuntime.h"
#include "engine/scene/HeadlessPlayer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tilvo;
using namespace tilvo::engine;

namespace {
class FreeFlight : public ::testing::Test {
protected:
    void SetUp() override {
        Scene& scene = player.GetScene();
        target = &scene.CreateObject("Camera").GetTransform();
        scene.BeginConstruction();
        GameObject& rig = scene.CreateObject("Rig");
        control = &rig.AddComponent<MovementControl>();
        control->target = target;
        shortcuts = &rig.AddComponent<ViewShortcuts>();
        shortcuts->Control = control;
        scene.EndConstruction();
        player.Step();
    }
    void Hold(const std::vector<KeyCode>& keys, int frames) {
        for (KeyCode k : keys) input().InjectKey(k, true);
        player.Step(frames);
        for (KeyCode k : keys) input().InjectKey(k, false);
        player.Step();
    }
    Input& input() { return runtime.GetInput(); }

    HeadlessPlayer player{0.1f};
    EngineRuntime runtime{player.GetScene(), {.Network = false}};
    Transform* target = nullptr;
    MovementControl* control = nullptr;
    ViewShortcuts* shortcuts = nullptr;
};
}  // namespace

TEST_F(FreeFlight, TheFirstHeldKeyPicksTheOneDirectionAndShiftMultiplies) {
    struct Case {
        std::vector<KeyCode> keys;  // owned: an initializer_list member would outlive its array
        Vector3 expected;  // after 10 frames of 0.1 s at speed 5
    };
    const std::vector<Case> cases{{{KeyCode::W, KeyCode::S}, {0, 0, 5}},
                                  {{KeyCode::S, KeyCode::A}, {0, 0, -5}},
                                  {{KeyCode::LeftArrow}, {-5, 0, 0}},
                                  {{KeyCode::D, KeyCode::LeftShift}, {10, 0, 0}}};
    control->SetMovementAcceleration(2);
    for (const Case& c : cases) {
        target->localPosition = {0, 0, 0};
        Hold(c.keys, 10);
        EXPECT_NEAR(glm::distance(target->Position(), c.expected), 0.0f, 1e-4f);
    }
}

TEST_F(FreeFlight, PitchStaysWithinFifteenBeforeTheLookFactor) {
    input().InjectMousePosition({100, 100});
    player.Step();
    input().InjectMousePosition({100, 2100});  // 200 axis units up
    player.Step();
    EXPECT_FLOAT_EQ(control->currentRotation.x, -15);
    EXPECT_NEAR(target->LocalEulerAngles().x, 360 - 45, 1e-2f);
}

TEST_F(FreeFlight, ShortcutsStoreWithShiftAndRestoreOnTheDigit) {
    LogCapture log;
    target->localPosition = {3, 4, 5};
    control->currentRotation = {10, 20};
    Hold({KeyCode::LeftShift, KeyCode::Alpha3}, 1);
    EXPECT_TRUE(log.Contains("Setting shortcut 3"));
    target->localPosition = {9, 9, 9};
    Hold({KeyCode::Alpha3}, 1);
    EXPECT_TRUE(log.Contains("Restored shortcut: 3"));
    EXPECT_NEAR(glm::distance(target->Position(), Vector3(3, 4, 5)), 0.0f, 1e-4f);
    EXPECT_EQ(control->currentRotation, Vector2(10, 20));

    log.Clear();
    Hold({KeyCode::Alpha0}, 3);  // slot 0 was never stored: back to the origin; dumps while held
    EXPECT_TRUE(log.Contains("Restored shortcut: 0"));
    EXPECT_NEAR(glm::length(target->Position()), 0.0f, 1e-4f);
    int dumps = 0;
    for (const auto& line : log.Texts()) dumps += line.rfind("Position: ", 0) == 0 ? 1 : 0;
    EXPECT_EQ(dumps, 3);  // every frame the key is held
    EXPECT_TRUE(log.Contains("Position: (0.00, 0.00, 0.00)"));
    shortcuts->RestoreShortcut(10);
    EXPECT_TRUE(log.Contains("Index out of bounds: 10"));
}

// Look and stored views are world angles: under a turned parent the target still faces the view's
// world direction, and a restored view logs and sets the world placement.
TEST_F(FreeFlight, AnglesAreWorldAnglesUnderATurnedParent) {
    Transform& parent = player.GetScene().CreateObject("Rig parent").GetTransform();
    parent.localPosition = {1, 2, 3};
    parent.SetLocalEulerAngles({0, 90, 0});
    target->SetParent(&parent, false);

    player.Step();  // no mouse movement: zero look angles
    EXPECT_NEAR(glm::distance(target->Forward(), VectorForward), 0.0f, 1e-4f);

    const std::string worldBefore = ToText(engine::ToEulerDegrees(target->Rotation()));
    ASSERT_NE(worldBefore, ToText(target->LocalEulerAngles()));
    LogCapture log;
    ViewData view;
    view.position = {4, 5, 6};
    view.angles = {10, 30, 0};
    control->SetViewData(view);
    EXPECT_TRUE(log.Contains("(1.00, 2.00, 3.00) => (4.00, 5.00, 6.00)"));
    EXPECT_TRUE(log.Contains(worldBefore + " => (10.00, 30.00, 0.00)")) << "the world angles before";
    EXPECT_NEAR(glm::distance(target->Position(), view.position), 0.0f, 1e-4f);
    EXPECT_NEAR(glm::distance(engine::ToEulerDegrees(target->Rotation()), view.angles), 0.0f, 1e-3f);
    const ViewData back = control->GetViewData();
    EXPECT_NEAR(glm::distance(back.position, view.position), 0.0f, 1e-4f);
    EXPECT_EQ(back.angles, view.angles);
}

// The flown body's contacts are logged: the other object's name when a collision starts, every
// step while it lasts and when it ends; the other collider's text form on entering a trigger.
TEST_F(FreeFlight, TheFlownBodysContactsAreLogged) {
    Scene& scene = player.GetScene();
    target->GetGameObject().AddComponent<BoxCollider>();
    scene.CreateObject("Wall").AddComponent<BoxCollider>().GetTransform().localPosition = {0, 0, 3};
    BoxCollider& doorway = scene.CreateObject("Doorway").AddComponent<BoxCollider>();
    doorway.GetTransform().localPosition = {0, 0, -3};
    doorway.isTrigger = true;
    control->PauseControl();  // placed by hand below; contacts are logged while paused too

    LogCapture log;
    const auto stepAt = [&](float z) {
        target->localPosition = {0, 0, z};
        player.Step();
    };
    stepAt(0);
    stepAt(2.2f);
    stepAt(2.3f);
    stepAt(2.4f);
    stepAt(0);
    stepAt(-2.5f);
    stepAt(-2.6f);
    const std::vector<std::string> expected{"Wall", "Staying in contact with Wall", "Staying in contact with Wall",
                                            "No longer in contact with Wall", "Doorway (BoxCollider)"};
    EXPECT_EQ(log.Texts(), expected);
}
