/*
 * Builds small trees of anchored rectangles under a canvas and compares the pixel rectangles they
 * resolve to, with y growing upwards from the bottom left. The fixture prepares the screen and a
 * canvas, Element adds one configured rectangle under a parent, and On turns it into pixels. Size,
 * density and insets sit in the static Screen, so whatever a test sets there holds for all later
 * layout until it is set again.
 */
#include "engine/core/Screen.h"
#include "engine/gfx/UiLayout.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/InterfaceRect.h"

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
        // Screen outlives the fixture, so size, density and insets are set back here; otherwise
        // the next test would start with this one's insets.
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
    // The size repeats what SetUp gives Screen, so On is only right while that screen is in force;
    // the test that changes it passes its own size to UiSpace::Of.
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
    // At factor 2 the canvas is 400 by 300 units. The inset corner starts at pixel (0, 600), moves
    // by (10, -10) units to (20, 580), and hangs 100 pixels below its top-left pivot, giving y
    // 480. For the stretched bar, sizeDelta is added to the anchored span: 800 - 2 * 16 = 768
    // pixels wide, with its top at 600 - 16 = 584 and its bottom at 464.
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
    // Anchors from (0, 0) to (0.5, 1) with no sizeDelta take the left half of the panel: 200 of
    // its 400 pixels in width and the full 200 in height.
    RectTransform& child = Element(panel.GetGameObject(), {0, 0}, {0.5f, 1}, {0, 0}, {0, 0}, {0, 0});
    EXPECT_EQ(On(child), (Rect{{400, 400}, {200, 200}}));
}

TEST_F(UiLayoutTest, LocalScaleGrowsAnElementAboutItsPivotAndCarriesToChildren) {
    RectTransform& message = Element(*canvas, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 40});
    // The scale multiplies the canvas factor: 100 * 2 * 1.5 = 300 and 40 * 2 * 1.5 = 120 pixels.
    // The centre pivot stays at (400, 300), so the lower left corner moves out to (250, 240).
    message.GetGameObject().GetTransform().localScale = {1.5f, 1.5f, 1};
    EXPECT_EQ(On(message), (Rect{{250, 240}, {300, 120}}));
    // The child has no scale of its own, yet its 10 units become 10 * 2 * 1.5 = 30 pixels,
    // measured from the corner of the scaled parent.
    RectTransform& inner = Element(message.GetGameObject(), {0, 0}, {0, 0}, {0, 0}, {0, 0}, {10, 10});
    EXPECT_EQ(On(inner), (Rect{{250, 240}, {30, 30}}));
}

TEST_F(UiLayoutTest, WithoutACanvasTheScreenIsTheRootInPixels) {
    GameObject& loose = scene.CreateObject("Loose");
    auto& r = loose.AddComponent<RectTransform>();
    // Only the size is set, so the expected place also pins the default anchors and pivot to the
    // middle. The 100 units stay 100 pixels although the density would give a canvas factor 2.
    r.sizeDelta = {100, 100};
    EXPECT_EQ(On(r), (Rect{{350, 250}, {100, 100}}));
}

TEST_F(UiLayoutTest, SafeAreaCanvasesLayOutInsideTheInsetsAndOthersKeepTheWholeScreen) {
    Screen::SetSafeAreaInsets({.left = 40, .bottom = 20, .right = 60, .top = 80});
    // 800 - 40 - 60 = 700 wide and 600 - 20 - 80 = 500 high, starting at the left and bottom
    // insets. A failure here stops the test, since every rectangle below builds on this area.
    ASSERT_EQ(Screen::SafeArea(), (ScreenArea{40, 20, 700, 500}));
    canvas->GetComponent<Canvas>()->useSafeArea = true;
    struct Case {
        const char* what;
        Vector2 anchorMin, anchorMax, pivot, position, size;
        Rect expected;  // pixels
    };
    // The insets are in pixels and are not scaled, while element sizes still are. The top edge is
    // 20 + 500 = 520, so the 100 pixel high corner element starts at 420; the centre is (390,
    // 270), which puts the centred one at (290, 220).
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
    // The insets add up to 1000 of 800 pixels: the width stops at 0 instead of -200, while the
    // left edge stays at 500.
    Screen::SetSafeAreaInsets({.left = 500, .bottom = 0, .right = 500, .top = 0});
    EXPECT_EQ(Screen::SafeArea(), (ScreenArea{500, 0, 0, 600}));
}

TEST_F(UiLayoutTest, AReferenceShortSideScalesByTheCanvasShorterSideWhateverTheDensity) {
    Canvas& c = *canvas->GetComponent<Canvas>();
    // With a reference set, the factor is the shorter side in pixels divided by it, so 540 by 960
    // gives 540 / 1080 = 0.5. In the safe area case the sides are 2340 - 240 = 2100 and 1080 - 40
    // = 1040, hence 1040 / 1080.
    c.referenceShortSide = 1080;
    struct Case {
        const char* what;
        int width, height;
        ScreenInsets insets;
        bool safeArea;
        float factor;
    } cases[] = {
        {"portrait 9:16", 540, 960, {}, false, 0.5f},
        {"portrait 9:19.5, notch ignored by a whole-screen canvas", 1080, 2340, {.bottom = 60, .top = 120}, false, 1.0f},
        {"landscape 16:9", 1280, 720, {}, false, 720.0f / 1080},
        {"landscape in the safe area: its shorter side counts", 2340, 1080, {.left = 120, .bottom = 40, .right = 120}, true, 1040.0f / 1080},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Screen::Set(k.width, k.height, 480.0f);  // the density no longer matters
        // Set in every round, even when empty, so that no case inherits the insets of the one
        // before.
        Screen::SetSafeAreaInsets(k.insets);
        c.useSafeArea = k.safeArea;
        EXPECT_FLOAT_EQ(c.ScaleFactor(), k.factor);
        const Vector2 screen{static_cast<float>(k.width), static_cast<float>(k.height)};
        RectTransform& full = Element(*canvas, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
        const Rect area = UiSpace::Of(full, screen).ScreenRect();
        EXPECT_NEAR(std::min(area.Size.x, area.Size.y) / c.ScaleFactor(), 1080.0f, 0.01f) << "the shorter side is 1080 units";
        // Taps resolve in the same rectangles as the renderer draws.
        RectTransform& corner = Element(*canvas, {1, 1}, {1, 1}, {1, 1}, {-20, -20}, {300, 120});
        const Rect drawn = UiSpace::Of(corner, screen).ScreenRect();
        // InterfaceRect::Of is given no screen size, unlike UiSpace::Of, so the two agree only if
        // Screen was set to the same size first.
        const Rect tapped = InterfaceRect::Of(corner).screen;
        for (int i = 0; i < 2; ++i) {
            EXPECT_NEAR(drawn.Min[i], tapped.Min[i], 1e-3f);
            EXPECT_NEAR(drawn.Size[i], tapped.Size[i], 1e-3f);
        }
    }
    // Back to the fixture's screen, where the density alone must again give 320 / 160 = 2.
    c.referenceShortSide = 0;
    c.useSafeArea = false;
    Screen::Set(800, 600, 320.0f);
    Screen::SetSafeAreaInsets({});
    EXPECT_FLOAT_EQ(c.ScaleFactor(), 2.0f) << "0 keeps the density mode";
}
