#include "engine/core/Time.h"
#include "engine/scene/HeadlessPlayer.h"
#include "engine/scene/MathTypes.h"
#include "engine/scene/RectTransform.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tilvo::engine;

namespace {
std::vector<std::string> events;

// Records its callbacks under its own name. Awake also records the value it finds, which shows
// whether the field was set before or after waking.
class Probe : public Component {
public:
    explicit Probe(std::string name) : _name(std::move(name)) {}
    std::string value = "unset";

protected:
    void Awake() override { events.push_back(_name + ".Awake(" + value + ")"); }
    void OnEnable() override { events.push_back(_name + ".OnEnable"); }
    void Start() override { events.push_back(_name + ".Start"); }
    void Update() override { events.push_back(_name + ".Update"); }
    void LateUpdate() override { events.push_back(_name + ".LateUpdate"); }
    void OnDisable() override { events.push_back(_name + ".OnDisable"); }
    void OnDestroy() override { events.push_back(_name + ".OnDestroy"); }

private:
    std::string _name;
};

class Spawner : public Component {
protected:
    void Update() override {
        // Without this guard every frame would add another object and the expected event lists
        // would not hold.
        if (!_spawned) {
            _spawned = true;
            GetScene().CreateObject("late").AddComponent<Probe>("late");
        }
    }

private:
    bool _spawned = false;
};

// The length of resumedAt tells how far the routine has come: 1 at the start, 2 after the timed
// wait, 3 once the flag is seen, 4 a frame later.
class Waiter : public Component {
public:
    std::vector<double> resumedAt;
    bool flag = false;

    Routine Wait() {
        resumedAt.push_back(Time::GameTime());
        co_await WaitForSeconds{0.75f};
        resumedAt.push_back(Time::GameTime());
        // The condition reads the flag through this, so the routine must not be polled after its
        // component is gone.
        co_await WaitUntil{[this] { return flag; }};
        resumedAt.push_back(Time::GameTime());
        co_await NextFrame{};
        resumedAt.push_back(Time::GameTime());
    }
};
}  // namespace

class SceneLifecycle : public ::testing::Test {
protected:
    void SetUp() override { events.clear(); }
    HeadlessPlayer player{0.1f};
    // Bound to the player's scene, so player has to be declared first.
    Scene& scene = player.GetScene();
};

TEST_F(SceneLifecycle, TemplateFieldsAreSetBeforeAwakeAndStartPrecedesFirstUpdate) {
    scene.Instantiate([](Scene& s, Transform* parent) -> GameObject& {
        GameObject& root = s.CreateObject("root", parent);
        // The value is assigned after AddComponent returns, yet Awake sees it: Instantiate holds
        // the callbacks back until the template function is done.
        root.AddComponent<Probe>("a").value = "authored";
        s.CreateObject("child", &root.GetTransform()).AddComponent<Probe>("b");
        return root;
    });
    EXPECT_EQ(events, (std::vector<std::string>{"a.Awake(authored)", "a.OnEnable", "b.Awake(unset)", "b.OnEnable"}));
    events.clear();
    player.Step(2);
    // Each phase runs through both components before the next phase begins, and Start comes only
    // in the first frame.
    EXPECT_EQ(events, (std::vector<std::string>{"a.Start", "b.Start", "a.Update", "b.Update", "a.LateUpdate", "b.LateUpdate",
                                                "a.Update", "b.Update", "a.LateUpdate", "b.LateUpdate"}));
}

TEST_F(SceneLifecycle, ActivationDisablesAndEnablesTheComponentsBelow) {
    GameObject& root = scene.CreateObject("root");
    GameObject& child = scene.CreateObject("child", &root.GetTransform());
    child.AddComponent<Probe>("c");
    events.clear();
    root.SetActive(false);
    EXPECT_FALSE(child.ActiveInHierarchy());
    player.Step();
    root.SetActive(true);
    // The step in between leaves no trace, since an inactive object gets neither Start nor Update.
    // Start is still due after the reactivation, as no frame has run since.
    EXPECT_EQ(events, (std::vector<std::string>{"c.OnDisable", "c.OnEnable"}));

    // An object created inactive wakes only when first activated.
    GameObject& sleeper = scene.CreateObject("sleeper");
    // Must come before AddComponent, because a component added to an active object wakes at once.
    sleeper.SetActive(false);
    sleeper.AddComponent<Probe>("s");
    events.clear();
    player.Step();
    EXPECT_TRUE(std::find(events.begin(), events.end(), "s.Awake(unset)") == events.end());
    sleeper.SetActive(true);
    EXPECT_EQ(events.back(), "s.OnEnable");
}

TEST_F(SceneLifecycle, DestroyDuringAFrameIsDeferredToItsEnd) {
    GameObject& doomed = scene.CreateObject("doomed");
    doomed.AddComponent<Probe>("d");
    auto handle = doomed.GetHandle();
    // Gets Start out of the way, so the list below holds only the frame of the destruction.
    player.Step();
    events.clear();
    scene.Destroy(doomed);
    EXPECT_TRUE(handle);  // still there until the frame ends
    player.Step();
    // The object still takes part in the whole frame after Destroy; only then is it disabled and
    // destroyed.
    EXPECT_EQ(events, (std::vector<std::string>{"d.Update", "d.LateUpdate", "d.OnDisable", "d.OnDestroy"}));
    EXPECT_FALSE(handle);
    EXPECT_EQ(scene.RootCount(), 0u);
}

TEST_F(SceneLifecycle, CallsForTheFrameEndRunLastAndOutsideAFrameAtOnce) {
    GameObject& doomed = scene.CreateObject("doomed");
    doomed.AddComponent<Probe>("d");
    player.Step();
    events.clear();
    scene.AddFrameHook(FramePhase::BeforeUpdate, [&] {
        if (!events.empty()) return;
        scene.AtFrameEnd([&] {
            events.push_back("end");
            scene.AtFrameEnd([&] { events.push_back("end of end"); });  // deferred by a deferred call: still this frame
        });
        scene.Destroy(doomed);
    });
    player.Step();
    EXPECT_EQ(events, (std::vector<std::string>{"d.Update", "d.LateUpdate", "d.OnDisable", "d.OnDestroy", "end", "end of end"}));
    events.clear();
    scene.AtFrameEnd([&] { events.push_back("now"); });
    EXPECT_EQ(events, std::vector<std::string>{"now"});
}

TEST_F(SceneLifecycle, ComponentsCreatedDuringUpdateStartNextFrame) {
    scene.CreateObject("spawner").AddComponent<Spawner>();
    player.Step();
    // Waking happens inside the spawner's Update, but Start, Update and LateUpdate all wait for
    // the next frame.
    EXPECT_EQ(events, (std::vector<std::string>{"late.Awake(unset)", "late.OnEnable"}));
    events.clear();
    player.Step();
    EXPECT_EQ(events, (std::vector<std::string>{"late.Start", "late.Update", "late.LateUpdate"}));
}

TEST_F(SceneLifecycle, RoutinesWaitByGameTimeAndDieWithTheirComponent) {
    GameObject& object = scene.CreateObject("w");
    Waiter& waiter = object.AddComponent<Waiter>();
    const RoutineHandle routine = waiter.StartRoutine(waiter.Wait());
    ASSERT_EQ(waiter.resumedAt.size(), 1u);  // ran to its first wait at once
    // Seven steps make 0.7 s, short of the 0.75 s wait; the eighth is the first frame past it, so
    // the routine resumes at 0.8 s and not at 0.75 s.
    player.Step(7);
    EXPECT_EQ(waiter.resumedAt.size(), 1u);
    player.Step(1);  // 0.8 s
    ASSERT_EQ(waiter.resumedAt.size(), 2u);
    EXPECT_NEAR(waiter.resumedAt[1], 0.8, 1e-5);
    player.Step(3);
    waiter.flag = true;
    player.Step(1);
    ASSERT_EQ(waiter.resumedAt.size(), 3u);
    player.Step(1);
    EXPECT_EQ(waiter.resumedAt.size(), 4u);
    EXPECT_TRUE(routine.IsDone());

    // The flag is still true from before, but this run is held by its timed wait when the object
    // is destroyed.
    const RoutineHandle second = waiter.StartRoutine(waiter.Wait());
    scene.Destroy(object);
    player.Step(20);
    // The waiter is gone by now, so only the handle and the scene may be asked.
    EXPECT_TRUE(second.IsDone());
    EXPECT_EQ(scene.Routines().Count(), 0u);
}

TEST_F(SceneLifecycle, RoutineOfAnInactiveObjectStops) {
    GameObject& object = scene.CreateObject("w");
    Waiter& waiter = object.AddComponent<Waiter>();
    const RoutineHandle routine = waiter.StartRoutine(waiter.Wait());
    object.SetActive(false);
    // One step is 0.1 s, far less than the first wait, so the routine can only be done because it
    // was stopped.
    player.Step();
    EXPECT_TRUE(routine.IsDone());
}

TEST(SceneTree, FindByPathAndReparenting) {
    Scene scene;
    GameObject& panel = scene.CreateObject("DialogPanel");
    GameObject& header = scene.CreateObject("Header", &panel.GetTransform());
    GameObject& title = scene.CreateObject("Title", &header.GetTransform());
    // A path given to an object starts below it, while a path given to the scene starts with the
    // root's name.
    EXPECT_EQ(panel.Find("Header/Title"), &title);
    EXPECT_EQ(scene.FindObject("DialogPanel/Header/Title"), &title);
    EXPECT_EQ(panel.Find("Header/Missing"), nullptr);

    panel.GetTransform().localPosition = {10, 0, 0};
    header.GetTransform().localPosition = {5, 0, 0};
    title.GetTransform().SetParent(&panel.GetTransform());
    EXPECT_EQ(header.ChildCount(), 0u);
    EXPECT_EQ(title.Parent(), &panel);
    EXPECT_NEAR(title.GetTransform().Position().x, 15.0f, 1e-5f);  // world position stays
    // The title stood at 10 + 5 + 0 = 15; under the panel at 10 its local x has to become 5 to
    // stay there.
    EXPECT_NEAR(title.GetTransform().localPosition.x, 5.0f, 1e-5f);
}

TEST(Math, EulerDegreesRoundTripAndRotateAround) {
    for (const Vector3 angles : {Vector3{10, 20, 30}, Vector3{80, 200, 5}, Vector3{0, 90, 0}}) {
        const Vector3 back = ToEulerDegrees(EulerDegrees(angles));
        // Compares the rotations and not the angles, since different Euler triples can describe
        // the same rotation.
        EXPECT_LT(AngleBetweenDegrees(EulerDegrees(back), EulerDegrees(angles)), 0.1f);
    }
    Scene scene;
    Transform& t = scene.CreateObject("cam").GetTransform();
    t.localPosition = {0, 0, -10};
    t.RotateAround({0, 0, 0}, VectorUp, 90);
    // A quarter turn about the up axis through the origin carries (0, 0, -10) to (-10, 0, 0), from
    // where the origin lies along +x.
    EXPECT_NEAR(t.Position().x, -10, 1e-4f);
    EXPECT_NEAR(t.Position().z, 0, 1e-4f);
    t.LookAt({0, 0, 0});
    EXPECT_NEAR(glm::dot(t.Forward(), Vector3{1, 0, 0}), 1.0f, 1e-4f);
}

TEST(Layout, AnchorsResolveAgainstTheParentRect) {
    Scene scene;
    GameObject& canvas = scene.CreateObject("Canvas");
    auto& canvasRect = canvas.AddComponent<RectTransform>();
    canvasRect.Stretch();
    GameObject& label = scene.CreateObject("Label", &canvas.GetTransform());
    auto& rect = label.AddComponent<RectTransform>();
    rect.anchorMin = rect.anchorMax = {0, 1};  // top left
    rect.pivot = {0, 1};
    rect.anchoredPosition = {20, -10};
    rect.sizeDelta = {200, 50};
    // The anchor is the parent's top left, (0, 600). The offset puts the rect's own top left at
    // (20, 590), and with y growing upwards its 50 units of height reach down to 540.
    EXPECT_EQ(rect.ResolveOnScreen(Rect{{0, 0}, {800, 600}}), (Rect{{20, 540}, {200, 50}}));
    rect.anchorMin = {0, 0};
    rect.anchorMax = {1, 0};  // stretched along the bottom
    // On a stretched axis sizeDelta is added to the span between the anchors: 800 - 40 = 760.
    // Centred on x = 400, the rect starts at 400 - 380 = 20.
    rect.sizeDelta = {-40, 50};
    rect.pivot = {0.5f, 0};
    rect.anchoredPosition = {0, 10};
    EXPECT_EQ(rect.ResolveOnScreen(Rect{{0, 0}, {800, 600}}), (Rect{{20, 10}, {760, 50}}));
}
