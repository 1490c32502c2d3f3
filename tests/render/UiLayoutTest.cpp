#include "engine/core/Screen.h"
#include "engine/gfx/UiLayout.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Canvas.h"

#include <gtest/gtest.h>

using namespace tilvo::engine;

namespace {
class UiLayoutTest : public ::testing::Test {
protected:
    void SetUp() override {
        Screen::Set(800, 600, 320.0f);  // scale factor 2 at the canvas's 160 dpi
        canvas = &scene.CreateObject("Canvas");
        canvas->AddComponent<Canvas>();
    }
    void TearDown() override {
        Screen::Set(1280, 720, 96.0f);
        Screen::SetSafeAreaInsets({});
    }
    RectTransform& Element(GameObject& parent, Vector2 anchorMin, Vector2 anchorMax, Vector2 pivot, Vector2 position, Vector2 size) {
        GameObject& o = scene.CreateObject("E", &parent.GetTransform());
        auto& r = o.AddComponent<RectTransform>();
        r.anchorMin = anchorMin;
        r.anchorMax = anchorMax;
        r.pivot = pivot;
        r.anchoredPosition = position;
        r.sizeDelta = size;
        return r;
    }
    Rect On(const RectTransform& r) { return UiSpace::Of(r, {800, 600}).ScreenRect(); }
    Scene scene;
    GameObject* canvas = nullptr;
};
}  // namespace

TEST_F(UiLayoutTest, AnchorsResolveAgainstTheScreenInInterfaceUnits) {
    struct Case {
        const char* what;
        Vector2 anchorMin, anchorMax, pivot, position, size;
        Rect expected;  // pixels
    };
    const Case cases[] = {
        {"centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 50}, {{300, 250}, {200, 100}}},
        {"top-left corner, inset", {0, 1}, {0, 1}, {0, 1}, {10, -10}, {100, 50}, {{20, 480}, {200, 100}}},
        {"bottom-right corner", {1, 0}, {1, 0}, {1, 0}, {0, 0}, {50, 25}, {{700, 0}, {100, 50}}},
        {"stretched bar with margins", {0, 1}, {1, 1}, {0.5f, 1}, {0, -8}, {-16, 60}, {{16, 464}, {768, 120}}},
        {"full screen", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}, {{0, 0}, {800, 600}}},
    };
    for (const Case& c : cases) {
        const Rect r = On(Element(*canvas, c.anchorMin, c.anchorMax, c.pivot, c.position, c.size));
        EXPECT_EQ(r, c.expected) << c.what << ": got " << r.Min.x << "," << r.Min.y << " " << r.Size.x << "x" << r.Size.y;
    }
}

TEST_F(UiLayoutTest, ChildrenResolveInTheirParentsRectangle) {
    RectTransform& panel = Element(*canvas, {1, 1}, {1, 1}, {1, 1}, {0, 0}, {200, 100});  // 400×200 px at the top right
    RectTransform& child = Element(panel.GetGameObject(), {0, 0}, {0.5f, 1}, {0, 0}, {0, 0}, {0, 0});
    EXPECT_EQ(On(child), (Rect{{400, 400}, {200, 200}}));
}

TEST_F(UiLayoutTest, LocalScaleGrowsAnElementAboutItsPivotAndCarriesToChildren) {
    RectTransform& message = Element(*canvas, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 40});
    message.GetGameObject().GetTransform().localScale = {1.5f, 1.5f, 1};
    EXPECT_EQ(On(message), (Rect{{250, 240}, {300, 120}}));
    RectTransform& inner = Element(message.GetGameObject(), {0, 0}, {0, 0}, {0, 0}, {0, 0}, {10, 10});
    EXPECT_EQ(On(inner), (Rect{{250, 240}, {30, 30}}));
}

TEST_F(UiLayoutTest, WithoutACanvasTheScreenIsTheRootInPixels) {
    GameObject& loose = scene.CreateObject("Loose");
    auto& r = loose.AddComponent<RectTransform>();
    r.sizeDelta = {100, 100};
    EXPECT_EQ(On(r), (Rect{{350, 250}, {100, 100}}));
}

TEST_F(UiLayoutTest, SafeAreaCanvasesLayOutInsideTheInsetsAndOthersKeepTheWholeScreen) {
    Screen::SetSafeAreaInsets({.left = 40, .bottom = 20, .right = 60, .top = 80});
    ASSERT_EQ(Screen::SafeArea(), (ScreenArea{40, 20, 700, 500}));
    canvas->GetComponent<Canvas>()->useSafeArea = true;
    struct Case {
        const char* what;
        Vector2 anchorMin, anchorMax, pivot, position, size;
        Rect expected;  // pixels
    };
    const Case cases[] = {
        {"stretched over the canvas", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}, {{40, 20}, {700, 500}}},
        {"top-left corner", {0, 1}, {0, 1}, {0, 1}, {0, 0}, {100, 50}, {{40, 420}, {200, 100}}},
        {"bottom-right corner", {1, 0}, {1, 0}, {1, 0}, {0, 0}, {50, 25}, {{640, 20}, {100, 50}}},
        {"centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 50}, {{290, 220}, {200, 100}}},
    };
    for (const Case& c : cases) {
        const Rect r = On(Element(*canvas, c.anchorMin, c.anchorMax, c.pivot, c.position, c.size));
        EXPECT_EQ(r, c.expected) << c.what << ": got " << r.Min.x << "," << r.Min.y << " " << r.Size.x << "x" << r.Size.y;
    }

    GameObject& whole = scene.CreateObject("WholeScreen");
    whole.AddComponent<Canvas>();
    EXPECT_EQ(On(Element(whole, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0})), (Rect{{0, 0}, {800, 600}})) << "useSafeArea is off";
}

TEST_F(UiLayoutTest, SafeAreaIsTheWholeScreenWithoutInsetsAndNeverNegative) {
    EXPECT_EQ(Screen::SafeArea(), (ScreenArea{0, 0, 800, 600}));
    Screen::SetSafeAreaInsets({.left = 500, .bottom = 0, .right = 500, .top = 0});
    EXPECT_EQ(Screen::SafeArea(), (ScreenArea{500, 0, 0, 600}));
}
