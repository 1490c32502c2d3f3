/*
 * Checks which screen direction a camera's field of view spans as the screen's shape and
 * fitShorterSide change. A point at half that angle must project onto the screen's edge through
 * WorldToScreenPoint, and the edge's pixel must lead back to the same angle through
 * ScreenPointToRay. The screen size is global state set by Screen::Set, so each case sets it first
 * and TearDown restores it.
 */
#include "engine/core/Screen.h"
#include "engine/render/Camera.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"

#include <gtest/gtest.h>

#include <glm/trigonometric.hpp>

#include <cmath>

using namespace tilvo::engine;

namespace {
class CameraTest : public ::testing::Test {
protected:
    void TearDown() override { Screen::Set(1280, 720, 96.0f); }
    // Where a point seen `degrees` to the right of straight ahead, or above it, lands on screen.
    Vector3 Seen(float degrees, bool right) {
        // At depth 10 the offset is 10 * tan(angle): 25 degrees gives about 4.66 units.
        const float t = std::tan(glm::radians(degrees));
        return camera->WorldToScreenPoint(right ? Vector3(10 * t, 0, 10) : Vector3(0, 10 * t, 10));
    }
    Scene scene;
    Camera* camera = &scene.CreateObject("Camera").AddComponent<Camera>();
};
}  // namespace

TEST_F(CameraTest, FittingTheShorterSideKeepsTheAngleAcrossAPortraitScreen) {
    camera->fieldOfView = 50;
    struct Case {
        const char* what;
        int width, height;
        bool fit;
        bool acrossIsHorizontal;  // which way the 50 degrees span the screen
    } cases[] = {
        {"landscape, fitted: vertical as before", 1280, 720, true, false},
        {"portrait, fitted: horizontal", 540, 960, true, true},
        {"tall portrait, fitted: horizontal", 540, 1170, true, true},
        {"portrait, not fitted: vertical", 540, 960, false, false},
        {"square, fitted", 800, 800, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Screen::Set(c.width, c.height, 96.0f);
        camera->fitShorterSide = c.fit;
        const Vector3 edge = Seen(25, c.acrossIsHorizontal);
        if (c.acrossIsHorizontal) {
            EXPECT_NEAR(edge.x, static_cast<float>(c.width), 0.5f) << "25 degrees right is the right edge";
        } else {
            EXPECT_NEAR(edge.y, static_cast<float>(c.height), 0.5f) << "25 degrees up is the top edge";
        }
        // A tap on the screen's edge points back along the same angle.
        const Vector2 tap = c.acrossIsHorizontal ? Vector2(static_cast<float>(c.width), c.height * 0.5f) : Vector2(c.width * 0.5f, static_cast<float>(c.height));
        const Ray ray = camera->ScreenPointToRay(tap);
        // Direction is a unit vector and the camera looks along +z, so z is the cosine of the
        // angle off centre.
        EXPECT_NEAR(glm::degrees(std::acos(ray.Direction.z)), 25.0f, 0.05f);
    }
    Screen::Set(540, 960, 96.0f);
    camera->fitShorterSide = true;
    // tan 25 is 0.466; times 960/540 it is 0.829, whose arctangent is 39.7 degrees, so the
    // vertical angle is about 79.3.
    EXPECT_NEAR(camera->VerticalFieldOfView(), glm::degrees(2 * std::atan(std::tan(glm::radians(25.0f)) * 960 / 540)), 1e-3f);
}
