/*
 * Checks how EventSystem gathers hits from its raycasters and orders them: interface hits first by
 * sorting order, then scene boxes by distance from the camera. Each test places unit boxes along
 * the view axis, turns a world position into a screen point through the camera, and passes that
 * point to RaycastAll. A fake raycaster supplies the interface hits, so no real interface is
 * needed.
 */
#include "engine/core/Screen.h"
#include "engine/events/EventSystem.h"
#include "engine/events/PhysicsRaycaster.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/Camera.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/HeadlessPlayer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tilvo::engine;

namespace {

// Stands in for the interface's raycaster: fixed hits over the whole screen.
class FakeInterfaceRaycaster : public IRaycaster {
public:
    std::vector<std::pair<GameObject*, int>> hits;  // object, sortingOrder
    int Priority() const override { return static_cast<int>(RaycasterPriority::Interface); }
    // Ignores the point, so these hits are reported wherever the test aims.
    void Raycast(const Vector2&, std::vector<RaycastResult>& results) override {
        for (const auto& [object, order] : hits) {
            RaycastResult r;
            r.gameObject = object->GetHandle();
            r.sortingOrder = order;
            results.push_back(r);
        }
    }
};

struct EventSystemFixture : ::testing::Test {
    // The screen size is static and outlives the test, so the destructor sets it to 1280 by 720
    // again for whatever runs next.
    EventSystemFixture() { Screen::Set(800, 600, 100); }
    ~EventSystemFixture() override { Screen::Set(1280, 720, 96); }

    HeadlessPlayer player;
    EventSystem events;

    GameObject& AddBox(const std::string& name, Vector3 position) {
        GameObject& object = player.GetScene().CreateObject(name);
        object.GetTransform().localPosition = position;
        object.AddComponent<BoxCollider>();
        return object;
    }
    Camera& AddCamera() {
        GameObject& object = player.GetScene().CreateObject("camera");
        object.GetTransform().localPosition = {0, 0, -10};
        Camera& camera = object.AddComponent<Camera>();
        object.AddComponent<PhysicsRaycaster>();
        return camera;
    }
    static std::vector<std::string> Names(const std::vector<RaycastResult>& results) {
        std::vector<std::string> names;
        for (const RaycastResult& r : results) names.push_back(r.gameObject ? r.gameObject->Name() : "<gone>");
        return names;
    }
};

}  // namespace

TEST_F(EventSystemFixture, InterfaceHitsComeFirstThenSceneObjectsNearestFirst) {
    GameObject& far = AddBox("far piece", {0, 0, 5});
    AddBox("near piece", {0, 0, 2});
    AddBox("off to the side", {6, 0, 2});
    Camera& camera = AddCamera();
    GameObject& panel = player.GetScene().CreateObject("panel");
    GameObject& popup = player.GetScene().CreateObject("popup");
    FakeInterfaceRaycaster ui;
    // Listed with the lower order first, so popup ahead of panel in the result proves that sorting
    // took place.
    ui.hits = {{&panel, 0}, {&popup, 5}};
    events.AddRaycaster(ui);  // added after the physics raycaster, still asked first

    const Vector2 point = Vector2(camera.WorldToScreenPoint(far.GetTransform().Position()));
    // Starts with two stale entries; the four results below show that RaycastAll replaces the list
    // and does not append to it.
    std::vector<RaycastResult> results(2);
    events.RaycastAll(point, results);
    EXPECT_EQ(Names(results), (std::vector<std::string>{"popup", "panel", "near piece", "far piece"}));
    ASSERT_EQ(results.size(), 4u);
    EXPECT_EQ(results[2].module, camera.GetGameObject().GetComponent<PhysicsRaycaster>());
    // Distances run from the camera at z = -10 to the front face of a unit box: 2 - 0.5 + 10 =
    // 11.5, and 5 - 0.5 + 10 = 14.5 for the far one.
    EXPECT_NEAR(results[2].distance, 11.5f, 1e-3f);
    EXPECT_NEAR(results[3].distance, 14.5f, 1e-3f);
    for (std::size_t i = 0; i < results.size(); ++i) {
        // The index is the place in the final sorted list, across both raycasters.
        EXPECT_EQ(results[i].index, static_cast<int>(i));
        EXPECT_EQ(results[i].screenPosition, point);
    }

    events.RemoveRaycaster(ui);
    camera.GetGameObject().SetActive(false);  // the physics raycaster leaves with its object
    events.RaycastAll(point, results);
    EXPECT_TRUE(results.empty());
    EXPECT_EQ(EventSystem::Current(), &events);
}

TEST_F(EventSystemFixture, PointsOutsideTheCameraViewportHitNothing) {
    AddBox("piece", {0, 0, 0});
    Camera& camera = AddCamera();
    camera.viewport = Rect{{0, 0}, {0.5f, 1}};  // left half of the screen
    std::vector<RaycastResult> results;
    events.RaycastAll(Vector2(camera.WorldToScreenPoint({0, 0, 0})), results);
    EXPECT_EQ(Names(results), std::vector<std::string>{"piece"});
    // The viewport covers x from 0 to 400 of the 800 pixels, so 700 lies outside it. The list
    // still holds the piece from the call before and must come back empty.
    events.RaycastAll({700, 300}, results);
    EXPECT_TRUE(results.empty());
}
