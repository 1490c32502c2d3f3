/*
 * Casts rays and points at boxes whose answers can be worked out by hand. The fixture gives a test
 * its own player and scene, and AddBox puts a collider there with just its position set, so turn,
 * scale and centre are set by the test afterwards. The collider's own Raycast is checked for
 * geometry first, then the scene-wide Physics queries for which colliders they report and in what
 * order. Bounds, the axis-aligned box, is tested on its own without a scene.
 */
#include "engine/physics/Bounds.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Physics.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/HeadlessPlayer.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace tilvo::engine;

namespace {

constexpr float Tolerance = 1e-4f;

void ExpectNear(const Vector3& actual, const Vector3& expected, const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, Tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, Tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, Tolerance) << what;
}

struct PhysicsFixture : ::testing::Test {
    HeadlessPlayer player;
    // The position is local, so under a parent it is carried through the parent's scale and turn.
    // The returned reference is good only as long as the object stays in the scene.
    BoxCollider& AddBox(const std::string& name, Vector3 position, Transform* parent = nullptr) {
        GameObject& object = player.GetScene().CreateObject(name, parent);
        object.GetTransform().localPosition = position;
        return object.AddComponent<BoxCollider>();
    }
};

}  // namespace

// For the turned box the near corner is at z = -h and the face recedes one unit of z per unit of
// x. At x = 0.2 it is met at z = -(0.707 - 0.2), so the distance is about 4.493. With x stretched
// by 2, world x = 0.2 is 0.1 before the stretch, which gives about 4.393. That face lies on x/2 -
// z = h, so its normal is (0.5, 0, -1) scaled to unit length.
TEST_F(PhysicsFixture, RayEntersOrientedScaledBoxesWhereTheGeometrySays) {
    struct Case {
        std::string name;
        Vector3 parentScale{1, 1, 1};
        float yawDegrees = 0;
        Vector3 scale{1, 1, 1};
        Vector3 center{0, 0, 0};
        Vector3 rayOrigin{0, 0, -5};
        float maxDistance = 100;
        std::optional<float> distance;  // none: no hit
        Vector3 normal{0, 0, 0};
    };
    const float h = 0.70710678f;  // half the diagonal of a unit square
    const std::vector<Case> cases = {
        {"unit box", {1, 1, 1}, 0, {1, 1, 1}, {0, 0, 0}, {0, 0, -5}, 100, 4.5f, {0, 0, -1}},
        {"scaled box", {1, 1, 1}, 0, {2, 4, 6}, {0, 0, 0}, {0, 0, -10}, 100, 7.0f, {0, 0, -1}},
        {"offset center", {1, 1, 1}, 0, {1, 1, 1}, {0, 0, 1}, {0, 0, -5}, 100, 5.5f, {0, 0, -1}},
        {"turned 45 degrees", {1, 1, 1}, 45, {1, 1, 1}, {0, 0, 0}, {0.2f, 0, -5}, 100, 5 - (h - 0.2f), {h, 0, -h}},
        // A parent stretching x after the turn shears the box: the normal must stay square to the face.
        {"turned under a stretched parent", {2, 1, 1}, 45, {1, 1, 1}, {0, 0, 0}, {0.2f, 0, -5}, 100, 5 - (h - 0.1f),
         {0.4472136f, 0, -0.8944272f}},
        {"beside the box", {1, 1, 1}, 0, {1, 1, 1}, {0, 0, 0}, {2, 0, -5}, 100, std::nullopt},
        {"starting inside", {1, 1, 1}, 0, {1, 1, 1}, {0, 0, 0}, {0, 0, 0.1f}, 100, std::nullopt},
        {"farther than the limit", {1, 1, 1}, 0, {1, 1, 1}, {0, 0, 0}, {0, 0, -5}, 4.0f, std::nullopt},
    };
    for (const Case& c : cases) {
        GameObject& parent = player.GetScene().CreateObject("parent " + c.name);
        parent.GetTransform().localScale = c.parentScale;
        // The stretch sits on the parent and the turn on the child, so points are turned first and
        // stretched after. Both on one transform would scale before turning, and nothing would
        // shear.
        BoxCollider& box = AddBox(c.name, {0, 0, 0}, &parent.GetTransform());
        box.GetTransform().localRotation = AngleAxisDegrees(c.yawDegrees, VectorUp);
        box.GetTransform().localScale = c.scale;
        box.center = c.center;

        const Ray ray{c.rayOrigin, VectorForward};
        RaycastHit hit;
        // An assertion rather than an expectation, because the fields of hit are compared with a
        // geometry that exists only when there is a hit.
        ASSERT_EQ(box.Raycast(ray, c.maxDistance, hit), c.distance.has_value()) << c.name;
        if (c.distance) {
            EXPECT_NEAR(hit.distance, *c.distance, Tolerance) << c.name;
            ExpectNear(hit.point, ray.At(*c.distance), c.name + " point");
            ExpectNear(hit.normal, c.normal, c.name + " normal");
            EXPECT_EQ(hit.collider.Get(), &box) << c.name;
        }
        player.GetScene().DestroyImmediate(parent);
    }
}

// The boxes are created out of distance order, so creation order cannot pass for sorting. The
// disabled box at z = 1 would be hit first, at 5.5, if it were not skipped, and the one at x = 5
// is beside the ray.
TEST_F(PhysicsFixture, RaycastAllSortsByDistanceAndSkipsDisabledColliders) {
    BoxCollider& far = AddBox("far", {0, 0, 6});
    BoxCollider& near = AddBox("near", {0, 0, 2});
    BoxCollider& middle = AddBox("middle", {0, 0, 4});
    BoxCollider& disabled = AddBox("disabled", {0, 0, 1});
    disabled.SetEnabled(false);
    AddBox("elsewhere", {5, 0, 3});

    const Ray ray{{0, 0, -5}, VectorForward};
    std::vector<RaycastHit> hits(3);  // stale contents are replaced
    ASSERT_EQ(Physics::RaycastAll(ray, Physics::Infinity, hits), 3);
    EXPECT_EQ(hits[0].collider.Get(), &near);
    EXPECT_EQ(hits[1].collider.Get(), &middle);
    EXPECT_EQ(hits[2].collider.Get(), &far);
    // The near box spans z from 1.5 to 2.5, and 1.5 - (-5) = 6.5.
    EXPECT_NEAR(hits[0].distance, 6.5f, Tolerance);

    RaycastHit nearest;
    ASSERT_TRUE(Physics::Raycast(ray, Physics::Infinity, nearest));
    EXPECT_EQ(nearest.collider.Get(), &near);
    // The limit of 6 ends short of the nearest enabled face at 6.5.
    EXPECT_FALSE(Physics::Raycast(ray, 6.0f, nearest));

    // Geometry queries still answer for a disabled collider (a clamp volume).
    RaycastHit direct;
    EXPECT_TRUE(disabled.Raycast(ray, Physics::Infinity, direct));
}

// The turned square reaches h = 0.707 along x and z, and its sides satisfy |x| + |z| = h around
// the centre. The point offset by 0.6 on both axes sums to 1.2, so it is outside even though each
// offset alone is below h.
TEST_F(PhysicsFixture, OrientedContainmentAndWorldBounds) {
    BoxCollider& box = AddBox("box", {10, 0, 0});
    box.GetTransform().localRotation = AngleAxisDegrees(45, VectorUp);
    box.GetTransform().localScale = {1, 2, 1};
    const float h = 0.70710678f;
    const std::vector<std::pair<Vector3, bool>> points = {
        {{10, 0, 0}, true},
        {{10 + h - 0.01f, 0, 0}, true},   // just inside a corner of the turned square
        {{10.6f, 0, 0.6f}, false},        // inside the axis-aligned hull, outside the turned box
        {{10, 0.99f, 0}, true},           // the y scale doubles the height
        {{10, 1.01f, 0}, false},
    };
    for (const auto& [point, inside] : points)
        EXPECT_EQ(box.ContainsPoint(point), inside) << point.x << "," << point.y << "," << point.z;

    const Bounds bounds = box.WorldBounds();
    ExpectNear(bounds.Center(), {10, 0, 0}, "center");
    ExpectNear(bounds.Extents(), {h, 1, h}, "extents");
}

// The second constructor argument is the full size, so this box runs from -1 to 1 and a point
// exactly on its corner counts as inside. A ray from inside enters at distance 0 here, whereas
// BoxCollider's Raycast reports no hit.
TEST(BoundsTest, ContainsAndRayEntry) {
    const Bounds box({0, 0, 0}, {2, 2, 2});
    EXPECT_TRUE(box.Contains({1, 1, 1}));
    EXPECT_FALSE(box.Contains({1.01f, 0, 0}));

    struct Case {
        Ray ray;
        std::optional<float> distance;
    };
    const std::vector<Case> cases = {
        {{{0, 0, -5}, {0, 0, 1}}, 4.0f},
        {{{0.5f, 0.5f, 0}, {1, 0, 0}}, 0.0f},  // from inside: enters at once
        {{{0, 0, -5}, {0, 0, -1}}, std::nullopt},
        {{{3, 0, -5}, {0, 0, 1}}, std::nullopt},
    };
    for (const Case& c : cases) {
        float distance = -1;
        ASSERT_EQ(box.IntersectRay(c.ray, distance), c.distance.has_value());
        if (c.distance) {
            EXPECT_NEAR(distance, *c.distance, Tolerance);
        }
    }
}
