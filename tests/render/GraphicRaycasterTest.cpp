/*
 * Builds small canvas trees in a headless scene, steps one frame, and checks which objects a
 * raycast through the EventSystem reports at a screen point, and in what order. Panels get only a
 * size, so the expectations rely on them sitting centred on the 800x600 screen.
 */
#include "engine/core/Screen.h"
#include "engine/events/EventSystem.h"
#include "engine/gfx/GraphicRaycaster.h"
#include "engine/scene/HeadlessPlayer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/UiImage.h"

#include <gtest/gtest.h>

using namespace tilvo::engine;

namespace {
class GraphicRaycasterTest : public ::testing::Test {
protected:
    void SetUp() override { Screen::Set(800, 600, 160.0f); }
    // Screen is static and outlives the fixture, so the size is put back for whatever test runs
    // next in this process.
    void TearDown() override { Screen::Set(1280, 720, 96.0f); }
    GameObject& MakeCanvas(const char* name, int order) {
        GameObject& o = scene().CreateObject(name);
        o.AddComponent<Canvas>().sortingOrder = order;
        o.AddComponent<GraphicRaycaster>();
        return o;
    }
    GameObject& Panel(GameObject& parent, const char* name, Vector2 size) {
        GameObject& o = scene().CreateObject(name, &parent.GetTransform());
        o.AddComponent<RectTransform>().sizeDelta = size;
        o.AddComponent<UiImage>();
        return o;
    }
    // Keeps the order in which RaycastAll filled the list, since the tests check that order as
    // well as the names.
    std::vector<std::string> NamesAt(Vector2 point) {
        std::vector<RaycastResult> results;
        events.RaycastAll(point, results);
        std::vector<std::string> names;
        for (const auto& r : results) names.push_back(r.gameObject->Name());
        return names;
    }
    Scene& scene() { return player.GetScene(); }
    EventSystem events;
    HeadlessPlayer player;
};
}  // namespace

TEST_F(GraphicRaycasterTest, TopmostFirstAcrossCanvasesAndChildren) {
    GameObject& low = MakeCanvas("low", 0);
    GameObject& high = MakeCanvas("high", 3);
    Panel(high, "dialog", {200, 200});
    GameObject& screen = Panel(low, "screen", {800, 600});
    Panel(screen, "button", {100, 50});
    player.Step();
    // The dialog's canvas has order 3 against 0, so it comes first although it was created before
    // the screen. Within one canvas the child comes before its parent.
    EXPECT_EQ(NamesAt({400, 300}), (std::vector<std::string>{"dialog", "button", "screen"}));
    // The dialog covers x 300 to 500 and the button x 350 to 450, so near the corner just the
    // full-size screen is left.
    EXPECT_EQ(NamesAt({10, 10}), (std::vector<std::string>{"screen"}));
}

TEST_F(GraphicRaycasterTest, RaycastTargetAndGroupsDecideWhatIsHit) {
    GameObject& canvas = MakeCanvas("canvas", 0);
    Panel(canvas, "label", {100, 100}).GetComponent<UiImage>()->raycastTarget = false;
    GameObject& ghost = Panel(canvas, "ghost", {100, 100});
    // The group also covers the objects below it: ghostChild has no group of its own and must
    // still be missing from the result.
    ghost.AddComponent<CanvasGroup>().blocksRaycasts = false;
    Panel(ghost, "ghostChild", {50, 50});
    GameObject& disabled = Panel(canvas, "disabledScreen", {100, 100});
    disabled.AddComponent<CanvasGroup>().interactable = false;
    GameObject& hidden = Panel(canvas, "hidden", {100, 100});
    hidden.SetActive(false);
    player.Step();
    // A non-interactable screen still blocks taps from reaching what lies beneath it.
    EXPECT_EQ(NamesAt({400, 300}), (std::vector<std::string>{"disabledScreen"}));
}
