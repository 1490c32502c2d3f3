#include "engine/physics/BoxCollider.h"
#include "engine/physics/ContactListener.h"
#include "engine/physics/ContactSystem.h"
#include "engine/physics/Physics.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/HeadlessPlayer.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace tilvo::engine;

namespace {

struct Recorder : ContactListener {
    std::vector<std::string> heard;  // "enter wall", "stay wall", "exit wall", "trigger zone"
    void OnCollisionEnter(BoxCollider& other) override { heard.push_back("enter " + other.GetGameObject().Name()); }
    void OnCollisionStay(BoxCollider& other) override { heard.push_back("stay " + other.GetGameObject().Name()); }
    void OnCollisionExit(BoxCollider& other) override { heard.push_back("exit " + other.GetGameObject().Name()); }
    void OnTriggerEnter(BoxCollider& other) override { heard.push_back("trigger " + other.GetGameObject().Name()); }
    std::vector<std::string> Take() { return std::exchange(heard, {}); }
};

struct ContactFixture : ::testing::Test {
    HeadlessPlayer player;
    ContactSystem contacts{player.GetScene()};
    Recorder recorder;

    BoxCollider& AddBox(const std::string& name, Vector3 position, Transform* parent = nullptr) {
        GameObject& object = player.GetScene().CreateObject(name, parent);
        object.GetTransform().localPosition = position;
        return object.AddComponent<BoxCollider>();
    }
    std::vector<std::string> StepAt(Transform& body, Vector3 position) {
        body.localPosition = position;
        player.Step();
        return recorder.Take();
    }
};

using Heard = std::vector<std::string>;

}  // namespace

TEST(BoxOverlapTest, OrientedBoxesMeetWhereTheGeometrySays) {
    HeadlessPlayer player;
    struct Case {
        std::string name;
        Vector3 position;  // of the second unit box; the first sits at the origin
        float yawDegrees = 0;
        Vector3 parentScale{1, 1, 1};
        bool overlaps;
    };
    const float h = 0.70710678f;
    const std::vector<Case> cases = {
        {"apart", {1.2f, 0, 0}, 0, {1, 1, 1}, false},
        {"faces touching", {1.0f, 0, 0}, 0, {1, 1, 1}, true},
        {"overlapping", {0.5f, 0.5f, 0}, 0, {1, 1, 1}, true},
        {"one inside the other", {0, 0, 0}, 0, {1, 1, 1}, true},
        // A turned box reaches h along x: inside the corner gap of the axis-aligned hulls.
        {"turned corner just short", {0.5f + h + 0.02f, 0, 0}, 45, {1, 1, 1}, false},
        {"turned corner reaching in", {0.5f + h - 0.02f, 0, 0}, 45, {1, 1, 1}, true},
        // Diagonally apart, their hulls overlap but an edge-by-edge axis separates them.
        {"turned, hulls overlap only", {1.15f, 0, 1.15f}, 45, {1, 1, 1}, false},
        // A parent stretched along x after the turn makes a parallelepiped that reaches farther.
        {"sheared by a stretched parent", {0.5f + h + 0.1f, 0, 0}, 45, {1.5f, 1, 1}, true},
    };
    for (const Case& c : cases) {
        GameObject& a = player.GetScene().CreateObject("a");
        BoxCollider& first = a.AddComponent<BoxCollider>();
        GameObject& parent = player.GetScene().CreateObject("parent");
        parent.GetTransform().localScale = c.parentScale;
        parent.GetTransform().localPosition = c.position;
        GameObject& b = player.GetScene().CreateObject("b", &parent.GetTransform());
        b.GetTransform().localRotation = AngleAxisDegrees(c.yawDegrees, VectorUp);
        BoxCollider& second = b.AddComponent<BoxCollider>();
        EXPECT_EQ(first.Overlaps(second), c.overlaps) << c.name;
        EXPECT_EQ(second.Overlaps(first), c.overlaps) << c.name << " (the other way)";
        player.GetScene().DestroyImmediate(a);
        player.GetScene().DestroyImmediate(parent);
    }
}

TEST_F(ContactFixture, ABodyHearsEnterStayAndExitOfEachSolidBox) {
    BoxCollider& body = AddBox("body", {-5, 0, 0});
    AddBox("wall", {0, 0, 0});
    AddBox("pillar", {1.5f, 0, 0});
    contacts.Watch(body.GetGameObject(), recorder);
    Transform& t = body.GetTransform();

    EXPECT_EQ(StepAt(t, {-5, 0, 0}), Heard{});
    EXPECT_EQ(StepAt(t, {-0.5f, 0, 0}), Heard{"enter wall"});
    EXPECT_EQ(StepAt(t, {-0.4f, 0, 0}), Heard{"stay wall"});
    EXPECT_EQ(StepAt(t, {0.75f, 0, 0}), (Heard{"stay wall", "enter pillar"}));  // between both
    EXPECT_EQ(StepAt(t, {2.0f, 0, 0}), (Heard{"exit wall", "stay pillar"}));
    EXPECT_EQ(StepAt(t, {9, 0, 0}), Heard{"exit pillar"});
    EXPECT_EQ(StepAt(t, {9, 0, 0}), Heard{});
}

TEST_F(ContactFixture, TriggersReportEntryOnceAndAgainAfterLeaving) {
    BoxCollider& body = AddBox("body", {-5, 0, 0});
    AddBox("zone", {0, 0, 0}).isTrigger = true;
    contacts.Watch(body.GetGameObject(), recorder);
    Transform& t = body.GetTransform();

    EXPECT_EQ(StepAt(t, {0, 0, 0}), Heard{"trigger zone"});
    EXPECT_EQ(StepAt(t, {0.2f, 0, 0}), Heard{});  // no stay, no exit for a trigger
    EXPECT_EQ(StepAt(t, {5, 0, 0}), Heard{});
    EXPECT_EQ(StepAt(t, {0, 0, 0}), Heard{"trigger zone"});
    // A trigger body hears entry into solid boxes too.
    body.isTrigger = true;
    AddBox("crate", {0, 3, 0});
    EXPECT_EQ(StepAt(t, {0, 2.5f, 0}), Heard{"trigger crate"});
}

// Only the watched body's own colliders count: resting neighbours touching each other, its own
// children, disabled boxes and other bodies' contacts are not reported.
TEST_F(ContactFixture, OnlyTheWatchedBodysEnabledBoxesAgainstOthers) {
    BoxCollider& body = AddBox("body", {0, 0, 0});
    body.GetGameObject().AddComponent<BoxCollider>().center = {0.2f, 0, 0};  // a second box of its own
    AddBox("child", {0, 0, 0}, &body.GetTransform());                        // another object: counts
    AddBox("left", {-5, 0, 0});
    AddBox("left neighbour", {-5.5f, 0, 0});  // touches "left", neither is watched
    BoxCollider& off = AddBox("off", {0, 0.5f, 0});
    off.SetEnabled(false);
    contacts.Watch(body.GetGameObject(), recorder);

    // Both of the body's boxes meet the child: one contact per pair of boxes.
    player.Step();
    EXPECT_EQ(recorder.Take(), (Heard{"enter child", "enter child"}));
    off.SetEnabled(true);
    player.Step();
    EXPECT_EQ(recorder.Take(), (Heard{"stay child", "enter off", "stay child", "enter off"}));
    off.SetEnabled(false);  // a disabled box ends its contact
    player.Step();
    EXPECT_EQ(recorder.Take(), (Heard{"exit off", "exit off", "stay child", "stay child"}));
}

TEST_F(ContactFixture, DestroyedBoxesAndUnwatchingEndQuietly) {
    BoxCollider& body = AddBox("body", {0, 0, 0});
    BoxCollider& crate = AddBox("crate", {0.5f, 0, 0});
    AddBox("wall", {-0.5f, 0, 0});
    contacts.Watch(body.GetGameObject(), recorder);
    player.Step();
    EXPECT_EQ(recorder.Take(), (Heard{"enter crate", "enter wall"}));

    player.GetScene().DestroyImmediate(crate.GetGameObject());  // gone: no exit, nothing to name
    player.Step();
    EXPECT_EQ(recorder.Take(), Heard{"stay wall"});

    // Unwatching in a notification stops the rest of that step's reports too.
    struct Leaver : Recorder {
        ContactSystem* system = nullptr;
        void OnCollisionStay(BoxCollider& other) override {
            Recorder::OnCollisionStay(other);
            system->Unwatch(*this);
        }
    } leaver;
    leaver.system = &contacts;
    AddBox("second wall", {-0.4f, 0, 0});
    contacts.Watch(body.GetGameObject(), leaver);
    contacts.Unwatch(recorder);
    player.Step();  // a fresh watch: both walls are new
    EXPECT_EQ(leaver.Take(), (Heard{"enter wall", "enter second wall"}));
    player.Step();
    EXPECT_EQ(leaver.Take(), Heard{"stay wall"});
    EXPECT_FALSE(contacts.IsWatching(leaver));
    player.Step();
    EXPECT_EQ(leaver.Take(), Heard{});

    // A destroyed body ends its contacts with exits to the boxes still there.
    contacts.Watch(body.GetGameObject(), recorder);
    player.Step();
    recorder.Take();
    player.GetScene().DestroyImmediate(body.GetGameObject());
    player.Step();
    EXPECT_EQ(recorder.Take(), (Heard{"exit wall", "exit second wall"}));
}
