/*
 * Exercises buttons, toggles, sliders and scroll views by injecting touches and mouse input, then
 * reading the widgets' state and what their listeners recorded. Each injected touch phase also
 * runs one frame, so its effect can be checked straight after the call. Widgets are laid out in
 * canvas units, but touches are in screen pixels, at 0.6 pixels per unit here; positions therefore
 * come from the widgets' screen rectangles, and distances are converted where the two meet.
 */
#include "UiFixture.h"

#include "app/InterfaceStyle.h"
#include "app/InterfaceTemplates.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UiImage.h"

using namespace tilvo;
using namespace tilvo::engine;
using tilvo::testing::CentreOf;
using tilvo::testing::ScreenRectOf;

namespace {
// The colour channels differ and two are below 1, so a tint that replaced the colour instead of
// multiplying it would show.
const Color Base{0.2f, 0.6f, 1.0f, 1.0f};

// The object gets a rectangle and nothing else. Tests add an image where the widget needs
// something for a touch to hit.
GameObject& Box(engine::Scene& scene, Transform& parent, const std::string& name, Vector2 position, Vector2 size) {
    GameObject& o = scene.CreateObject(name, &parent);
    auto& rect = o.AddComponent<RectTransform>();
    rect.anchoredPosition = position;
    rect.sizeDelta = size;
    return o;
}
}  // namespace

class Widgets : public tilvo::testing::UiFixture {
protected:
    // A button inside a group, counting its clicks.
    Button& CountingButton(Vector2 position = {0, 0}) {
        GameObject& group = Box(Scene(), *canvas, "Group", {0, 0}, {2000, 1100});
        // Each call replaces the pointer, so it refers to the group of the latest button only.
        groupComponent = &group.AddComponent<CanvasGroup>();
        Button& button = style::MakeButton(Scene(), group.GetTransform(), "Button", "Go", Base, position, {300, 100});
        button.onClick.AddListener([this] { ++clicks; });
        return button;
    }
    CanvasGroup* groupComponent = nullptr;
    int clicks = 0;
};

// Each case builds a fresh button in its group, presses it and lifts the finger. A click needs the
// release on the button as well as both interactable flags.
TEST_F(Widgets, AButtonClicksOnceOnlyWhileItAndEveryGroupAboveItAreInteractable) {
    struct Case {
        const char* name;
        bool interactable;
        bool groupInteractable;
        bool releaseOutside;
        int clicks;
    } cases[] = {
        {"plain tap", true, true, false, 1},
        {"button not interactable", false, true, false, 0},
        {"group not interactable", true, false, false, 0},
        {"released off the button", true, true, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clicks = 0;
        Button& button = CountingButton();
        button.interactable = c.interactable;
        groupComponent->interactable = c.groupInteractable;
        player->Step();
        const Vector2 at = CentreOf(button);
        Touch().Down(at);
        // The button is 100 units high, 60 pixels on screen, so 200 pixels above its centre is
        // well outside.
        Touch().Up(c.releaseOutside ? at + Vector2(0, 200) : at);
        player->Step(3);
        EXPECT_EQ(clicks, c.clicks);
        // The old button would otherwise lie at the same spot as the next one and could take its
        // tap.
        Scene().Destroy(groupComponent->GetGameObject());
        player->Step();
    }
}

// The tint is multiplied with the base colour, channel by channel. Seeing the exact base again
// after the release proves that tints do not pile up on the image.
TEST_F(Widgets, AButtonIsTintedWhilePressedAndDisabledAndOtherwiseShowsItsColour) {
    Button& button = CountingButton();
    player->Step();
    auto& image = *button.GetGameObject().GetComponent<UiImage>();
    auto tinted = [](Color c, Color t) { return Color{c.r * t.r, c.g * t.g, c.b * t.b, c.a * t.a}; };
    EXPECT_EQ(image.color, Base);
    Touch().Down(CentreOf(button));
    EXPECT_EQ(image.color, tinted(Base, button.colors.pressedColor));
    Touch().Up(CentreOf(button));
    EXPECT_EQ(image.color, Base);
    // Switching off the group is enough for the disabled tint; the button's own flag stays on.
    groupComponent->interactable = false;
    player->Step();
    EXPECT_EQ(image.color, tinted(Base, button.colors.disabledColor));
}

TEST_F(Widgets, AToggleFlipsOnEveryClickAndReportsOnlyChanges) {
    GameObject& o = Box(Scene(), *canvas, "Toggle", {0, 0}, {120, 120});
    o.AddComponent<UiImage>();
    GameObject& mark = Box(Scene(), o.GetTransform(), "Checkmark", {0, 0}, {80, 80});
    auto& check = mark.AddComponent<UiImage>();
    // The mark covers the middle of the toggle, where the taps land, so it is kept from being a
    // target itself.
    check.raycastTarget = false;
    auto& toggle = o.AddComponent<Toggle>();
    toggle.graphic = &check;
    std::vector<bool> reported;
    toggle.onValueChanged.AddListener([&](bool on) { reported.push_back(on); });
    player->Step();

    EXPECT_TRUE(toggle.IsOn());
    Touch().Tap(CentreOf(toggle));
    EXPECT_FALSE(toggle.IsOn());
    // The toggle shows its state by enabling and disabling the graphic, not the mark's object.
    EXPECT_FALSE(check.Enabled());
    Touch().Tap(CentreOf(toggle));
    EXPECT_TRUE(toggle.IsOn());
    EXPECT_TRUE(check.Enabled());
    toggle.SetIsOn(true);            // no change: nobody hears of it
    toggle.SetIsOnWithoutNotify(false);
    // Two taps give two reports. Setting the current value again adds none, and the silent setter
    // changes the state without a report.
    EXPECT_EQ(reported, (std::vector<bool>{false, true}));
}

// The value follows the finger's share of the track: minimum plus share times the range, here 1 +
// 4 × share. A quarter gives 2, and shares outside 0 to 1 end at 1 or 5. The press counts by
// itself, without movement.
TEST_F(Widgets, ASliderTakesItsValueFromWherePressOrDragIs) {
    GameObject& o = Box(Scene(), *canvas, "Slider", {0, 0}, {1000, 80});
    o.AddComponent<UiImage>();
    GameObject& fill = Box(Scene(), o.GetTransform(), "Fill", {0, 0}, {0, 0});
    auto& slider = o.AddComponent<Slider>();
    slider.minValue = 1;
    slider.maxValue = 5;
    slider.fillRect = fill.GetComponent<RectTransform>();
    std::vector<float> reported;
    slider.onValueChanged.AddListener([&](float v) { reported.push_back(v); });
    player->Step();
    const Rect track = ScreenRectOf(o);
    // Shares may lie outside 0 to 1, which puts the finger beyond the track's ends at the height
    // of its centre.
    auto at = [&](float share) { return Vector2(track.Min.x + track.Size.x * share, track.Center().y); };

    struct Case {
        const char* name;
        float from, to;
        bool whole;
        float value;
    } cases[] = {
        {"press a quarter in", 0.25f, 0.25f, false, 2.0f},
        {"drag to the right end", 0.25f, 1.0f, false, 5.0f},
        {"drag past the right end", 0.5f, 1.4f, false, 5.0f},
        {"drag past the left end", 0.5f, -0.3f, false, 1.0f},
        {"whole numbers round", 0.1f, 0.6f, true, 3.0f},  // 3.4 → 3
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        slider.wholeNumbers = c.whole;
        Touch().Drag(at(c.from), at(c.to));
        EXPECT_FLOAT_EQ(slider.Value(), c.value);
        // Reports pile up across the cases, so only the latest is compared; the check keeps back()
        // off an empty list.
        ASSERT_FALSE(reported.empty());
        EXPECT_FLOAT_EQ(reported.back(), c.value);
        // The fill ends at the value's share of the range. After rounding, 3 gives (3 - 1) / 4 =
        // 0.5, not the finger's 0.6.
        EXPECT_FLOAT_EQ(slider.fillRect->anchorMax.x, (c.value - 1.0f) / 4.0f);
    }
}

// A viewport 400 units high over content of 1400, holding seven buttons that record their index
// when clicked.
class Scrolling : public tilvo::testing::UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        GameObject& o = Box(Scene(), *canvas, "Scroll", {0, 0}, {600, 400});
        o.AddComponent<UiImage>().color = Color{0, 0, 0, 0.5f};
        scroll = &o.AddComponent<ScrollView>();
        GameObject& content = Box(Scene(), o.GetTransform(), "Content", {0, 0}, {600, 1400});
        auto& rect = *content.GetComponent<RectTransform>();
        rect.anchorMin = rect.anchorMax = rect.pivot = {0.5f, 1.0f};
        scroll->content = &rect;
        // Without coasting, the content stays exactly where a drag leaves it; the flick test
        // switches it on again.
        scroll->inertia = false;
        for (int i = 0; i < 7; ++i) {
            Button& b = style::MakeButton(Scene(), content.GetTransform(), "Item" + std::to_string(i), std::to_string(i), Base, {0, 0}, {500, 160});
            auto& r = *b.GetGameObject().GetComponent<RectTransform>();
            r.anchorMin = r.anchorMax = {0.5f, 1.0f};
            // Item i has its centre 100 + 200 × i units below the content's top, so items 0 and 1
            // are in view at first.
            r.anchoredPosition = {0, -100.0f - 200.0f * static_cast<float>(i)};
            b.onClick.AddListener([this, i] { clicked.push_back(i); });
            items.push_back(&b);
        }
        player->Step();
    }
    // The scroll offset in canvas units: 0 at the top of the content, growing as it moves up.
    float Y() const { return scroll->content->anchoredPosition.y; }
    float PixelsPerUnit() const { return InterfaceRect::Of(*scroll->content).scale.y; }

    ScrollView* scroll = nullptr;
    std::vector<Button*> items;
    std::vector<int> clicked;
};

// The range is content minus viewport, 1400 - 400 = 1000. Drags far beyond either end must stop
// exactly at 1000 and at 0.
TEST_F(Scrolling, DragAndWheelMoveTheContentWithinItsRange) {
    EXPECT_FLOAT_EQ(scroll->ScrollRange(), 1000.0f);
    const Vector2 centre = CentreOf(*scroll);
    const Vector2 onItem = CentreOf(*items[0]);
    Touch().Drag(onItem, onItem + Vector2(0, 150));  // finger up: the content follows
    // Fingers move in pixels and the content in units, so 150 pixels become 150 / 0.6 = 250 units.
    EXPECT_NEAR(Y(), 150.0f / PixelsPerUnit(), 0.01f);
    EXPECT_TRUE(clicked.empty());  // the drag started on an item but belongs to the scroll view

    Touch().Drag(centre, centre + Vector2(0, 2000));
    EXPECT_FLOAT_EQ(Y(), 1000.0f);
    // The normalized position runs the other way from the offset: 0 is the bottom of the content.
    EXPECT_FLOAT_EQ(scroll->VerticalNormalizedPosition(), 0.0f);

    // The pointer has to be over the view before the wheel turns, as the wheel event carries no
    // position.
    runtime->GetInput().InjectMousePosition(centre);
    runtime->GetInput().InjectMouseWheel(2);  // away from the user: back towards the top
    player->Step();
    EXPECT_FLOAT_EQ(Y(), 1000.0f - 2 * scroll->scrollSensitivity);
    Touch().Drag(centre, centre - Vector2(0, 2000));
    EXPECT_FLOAT_EQ(Y(), 0.0f);
}

TEST_F(Scrolling, ItemsTakeTapsOnlyWhereTheViewportShowsThem) {
    Touch().Tap(CentreOf(*items[0]));
    EXPECT_EQ(clicked, (std::vector<int>{0}));
    // Item 3 lies below the viewport until the content is scrolled up.
    const Vector2 hidden = CentreOf(*items[3]);
    // Item 3's centre is 700 units down and the viewport ends at 400. The check makes sure that
    // the tap tests clipping.
    ASSERT_FALSE(scroll->ClipRect().Contains(hidden));
    Touch().Tap(hidden);
    EXPECT_EQ(clicked, (std::vector<int>{0}));
    // Halfway is an offset of 500, which brings item 3's centre to 700 - 500 = 200, the middle of
    // the viewport.
    scroll->SetVerticalNormalizedPosition(0.5f);
    player->Step();
    Touch().Tap(CentreOf(*items[3]));
    EXPECT_EQ(clicked, (std::vector<int>{0, 3}));
}

TEST_F(Scrolling, AReleasedFlickCoastsEverSlowerAndStopsAtTheEndOfTheContent) {
    scroll->inertia = true;
    const Vector2 centre = CentreOf(*scroll);
    // Fifteen pixels a frame, about 25 units, leave enough speed to coast but not enough to reach
    // the end.
    Touch().Drag(centre, centre + Vector2(0, 60), 4);  // a short flick upwards
    std::vector<float> steps;
    for (int i = 0; i < 3; ++i) {
        const float before = Y();
        player->Step();
        steps.push_back(Y() - before);
    }
    EXPECT_GT(steps[0], 0.0f) << "the content keeps moving after the finger lifts";
    EXPECT_LT(steps[1], steps[0]);
    EXPECT_LT(steps[2], steps[1]);
    player->RunFor(4.0f);
    EXPECT_FLOAT_EQ(scroll->Velocity(), 0.0f) << "coasting dies down";
    // Being short of 1000 shows that the content slowed down by itself and was not stopped by the
    // end.
    EXPECT_LT(Y(), 1000.0f);
    const float rest = Y();
    player->Step();
    EXPECT_FLOAT_EQ(Y(), rest);

    // Two moves of 200 pixels each give a much higher speed, enough to run into the end, where the
    // velocity must drop to zero too.
    Touch().Drag(centre, centre + Vector2(0, 400), 2);  // a hard flick
    player->RunFor(4.0f);
    EXPECT_FLOAT_EQ(Y(), 1000.0f) << "coasting stops at the bottom, not past it";
    EXPECT_FLOAT_EQ(scroll->Velocity(), 0.0f);
}
