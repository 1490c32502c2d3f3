/*
 * Checks the interface dump from a live scene to its JSON text. Most tests build widgets under the
 * fixture's screens, push those screens, let the slides finish, take a snapshot and look elements
 * up by their full scene path. Expected rectangles come from the same lookup that places taps, so
 * a dump that drifts from what a finger hits fails here. The JSON test fills a snapshot by hand
 * instead, which leaves the conversion of coordinates and empty fields as its only subject.
 */
#include "ScreenFixture.h"

#include "app/ClickBinding.h"
#include "app/InterfaceDump.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UiImage.h"

#include <nlohmann/json.hpp>

#include <map>

using namespace tilvo;
using namespace tilvo::testing;
using engine::GameObject;
using engine::Vector2;

namespace {
GameObject& Part(engine::Scene& scene, engine::Transform& parent, const std::string& name, Vector2 position, Vector2 size) {
    return style::Element(scene, parent, name, position, size);
}
}  // namespace

class InterfaceDumpTest : public ScreenFixture {
protected:
    // The screen size is read at the moment of the call, in drawable pixels (1280 by 720 in this
    // fixture), the unit in which the elements' rectangles are compared below.
    InterfaceSnapshot Take() {
        const Vector2 screen{static_cast<float>(engine::Screen::Width()), static_cast<float>(engine::Screen::Height())};
        return InterfaceDump::Take(Scene(), manager, screen);
    }
    // Elements are copied into the map, so it stays valid when the snapshot was a temporary, as in
    // ByPath(Take()). If two elements had the same path, emplace would keep the first.
    std::map<std::string, InterfaceElement> ByPath(const InterfaceSnapshot& snapshot) {
        std::map<std::string, InterfaceElement> out;
        for (const InterfaceElement& e : snapshot.elements) out.emplace(e.path, e);
        return out;
    }
    // Both are scene paths of the screens' root objects, which AddScreen names by appending "UI"
    // to the screen's name. They double as the layer expected for elements inside the screen.
    static constexpr const char* Menu = "ScreensCanvas/MainMenuScreenUI";
    static constexpr const char* Selection = "ScreensCanvas/SelectionScreen2UI";
};

// Builds one widget of each kind under the main menu's panel, plus a locked group, a transparent
// group and an inactive label, then compares the snapshot with a table. The widgets must exist
// before the push and settle, since the snapshot shows the scene as it stands when taken.
TEST_F(InterfaceDumpTest, ShownElementsWithTheirKindsTextsValuesHandlersAndLayers) {
    engine::Scene& scene = Scene();
    engine::Transform& panel = mainMenu->UIPanel->GetGameObject().GetTransform();
    mainMenu->button->GetGameObject().AddComponent<ClickBinding>().handler = "OnClickMainMenuPlay";
    style::MakeLabel(scene, panel, "Title", "Tilvo", style::TitleSize, style::TitleColor, true, {0, 300}, {800, 100});
    style::Fill(Part(scene, panel, "Logo", {0, 420}, {120, 120}), style::PanelEdge, 0, false);
    GameObject& sound = Part(scene, panel, "Sound", {-300, -200}, {200, 100});
    style::Fill(sound, style::Action, 0, true);
    // A toggle starts switched on, so off is the state that proves the dump reads the widget. The
    // object also has a fill, yet its kind must come out as "toggle", not "image".
    sound.AddComponent<engine::Toggle>().SetIsOnWithoutNotify(false);
    GameObject& volume = Part(scene, panel, "Volume", {200, -200}, {400, 60});
    style::Fill(volume, style::Action, 0, true);
    volume.AddComponent<engine::Slider>().SetValueWithoutNotify(0.25f);
    // The group turns off what lies below it without hiding it: both the group's object and its
    // button stay in the dump, the button with interactable false.
    GameObject& locked = Part(scene, panel, "Locked", {0, -400}, {400, 150});
    locked.AddComponent<engine::CanvasGroup>().interactable = false;
    style::MakeButton(scene, locked.GetTransform(), "Buy", "Buy", style::Confirm, {0, 0}, {300, 120});
    GameObject& faded = Part(scene, panel, "Faded", {0, 0}, {100, 100});
    // Zero alpha on the group hides the label below it, although the label itself is active and
    // has its own colour.
    faded.AddComponent<engine::CanvasGroup>().alpha = 0;
    style::MakeLabel(scene, faded.GetTransform(), "Ghost", "boo", 40, style::TextColor, false, {0, 0}, {100, 100});
    style::MakeLabel(scene, panel, "Off", "hidden", 40, style::TextColor, false, {0, 500}, {100, 100}).GetGameObject().SetActive(false);
    manager->PushMainMenu();
    Settle();

    const InterfaceSnapshot shown = Take();
    EXPECT_EQ(shown.screens, std::vector<std::string>{"MainMenuScreen"});
    EXPECT_FALSE(shown.dialog);
    const auto elements = ByPath(shown);
    const std::string root = Menu;
    for (const char* gone : {"/Panel/Faded/Ghost", "/Panel/Off"}) EXPECT_FALSE(elements.contains(root + gone)) << gone;
    // The selection screen exists in the scene all along; without a push its root must be missing.
    EXPECT_FALSE(elements.contains(Selection)) << "a screen off the stack is not shown";

    struct Case {
        std::string path;
        const char* kind;
        const char* text;
        bool interactable;
    } cases[] = {
        {root, "panel", "", false},
        {root + "/Panel/Button", "button", "MainMenuScreen", true},  // a button's text is its caption
        {root + "/Panel/Button/Text", "text", "MainMenuScreen", false},
        {root + "/Panel/Title", "text", "Tilvo", false},
        {root + "/Panel/Logo", "image", "", false},
        {root + "/Panel/Sound", "toggle", "", true},
        {root + "/Panel/Volume", "slider", "", true},
        {root + "/Panel/Locked", "panel", "", false},
        {root + "/Panel/Locked/Buy", "button", "Buy", false},  // its group is not interactable
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Stops the test here if the path is missing, because at() on the next line would throw.
        ASSERT_TRUE(elements.contains(c.path));
        const InterfaceElement& e = elements.at(c.path);
        EXPECT_EQ(e.kind, c.kind);
        EXPECT_EQ(e.text, c.text);
        EXPECT_EQ(e.interactable, c.interactable);
        EXPECT_EQ(e.layer, root) << "a screen's elements belong to the screen";
        const engine::Rect tapped = ScreenRectOf(*Scene().FindObject(c.path));  // what taps resolve against
        for (int i = 0; i < 2; ++i) {
            EXPECT_NEAR(e.rect.Min[i], tapped.Min[i], 0.01f);
            EXPECT_NEAR(e.rect.Size[i], tapped.Size[i], 0.01f);
        }
    }
    EXPECT_EQ(elements.at(root + "/Panel/Sound").isOn, false);
    EXPECT_EQ(elements.at(root + "/Panel/Volume").value, 0.25f);
    EXPECT_EQ(elements.at(root + "/Panel/Button").handler, "OnClickMainMenuPlay");
    // Without a ClickBinding the handler stays unset, which the JSON test expects to be written as
    // null.
    EXPECT_FALSE(elements.at(root + "/Panel/Title").handler);
    EXPECT_FALSE(elements.at(root + "/Panel/Title").textRect) << "nothing measured the text";
}

// Stacks two screens and then a dialog, taking a snapshot after each stage. Covered elements
// remain listed and only lose their interactable flag, so a reader can tell "visible but blocked"
// from "not there".
TEST_F(InterfaceDumpTest, OnlyWhatWouldTakeATapNowIsInteractable) {
    manager->PushMainMenu();
    manager->PushSelection2();
    Settle();
    auto elements = ByPath(Take());
    EXPECT_FALSE(elements.at(std::string(Menu) + "/Panel/Button").interactable) << "under the top screen";
    EXPECT_TRUE(elements.at(std::string(Selection) + "/Panel/Button").interactable);
    EXPECT_NE(elements.at(std::string(Menu) + "/Panel/Button").layer, elements.at(std::string(Selection) + "/Panel/Button").layer);

    manager->PushMessageBox("Info", "More themes will be available soon!", nullptr);
    Settle();
    const InterfaceSnapshot withDialog = Take();
    EXPECT_EQ(withDialog.dialog, "Info");
    // The stack is listed from bottom to top, and the dialog is reported apart from it rather than
    // as a third screen.
    EXPECT_EQ(withDialog.screens, (std::vector<std::string>{"MainMenuScreen", "SelectionScreen2"}));
    elements = ByPath(withDialog);
    EXPECT_FALSE(elements.at(std::string(Selection) + "/Panel/Button").interactable) << "the dialog blocks it";
    // The dialog hangs below its own canvas, so its path starts there and its layer is the message
    // box. The reference points into the map, which must not be reassigned while it is in use.
    const InterfaceElement& ok = elements.at("DialogCanvas/MessageBox/DialogPanel/Footer/Button - OK");
    EXPECT_TRUE(ok.interactable);
    EXPECT_EQ(ok.layer, "DialogCanvas/MessageBox");
}

// Three ways to name an element are tried: its whole name, the end of its path in whole segments,
// and its handler. When several elements match, an interactable one wins over an earlier blocked
// one; when the only match is blocked, it is still returned.
TEST_F(InterfaceDumpTest, FindMatchesWholeNamesPathEndsAndHandlersAndPrefersWhatTakesTheTap) {
    mainMenu->button->GetGameObject().AddComponent<ClickBinding>().handler = "OnClickMainMenuPlay";
    manager->PushMainMenu();
    manager->PushSelection2();
    Settle();
    const InterfaceSnapshot shown = Take();
    struct Case {
        const char* name;
        const char* found;  // null: none
    } cases[] = {
        {"Button", "ScreensCanvas/SelectionScreen2UI/Panel/Button"},  // the main menu's comes first but is blocked
        {"MainMenuScreenUI/Panel/Button", "ScreensCanvas/MainMenuScreenUI/Panel/Button"},
        {"OnClickMainMenuPlay", "ScreensCanvas/MainMenuScreenUI/Panel/Button"},
        {"utton", nullptr},  // not a whole name
        {"Panel/Butto", nullptr},
        {"OnClickOptions", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        // The result points into the snapshot, so the snapshot has to outlive it. Null is turned
        // into "(none)" below so that a miss can be compared and printed like a path.
        const InterfaceElement* e = InterfaceDump::Find(shown, c.name);
        EXPECT_EQ(e ? e->path : std::string("(none)"), c.found ? c.found : "(none)") << c.name;
    }

    // A tap at the centre found goes through the pointer router like a finger's.
    Touch().Tap(InterfaceDump::Find(shown, "Button")->rect.Center());
    // Both screens have a button called "Button", 800 canvas units apart; only the top screen's
    // may count the tap.
    EXPECT_EQ(selection->clicks, 1);
    EXPECT_EQ(mainMenu->clicks, 0);
}

// Window coordinates run down from the top, the snapshot's run up from the bottom. With 1280 by
// 720 pixels shown in a 640 by 360 window, the scale is 2, and the new top is the screen height
// minus the upper edge, divided by 2.
TEST_F(InterfaceDumpTest, JsonIsInWindowPixelsFromTheTopLeft) {
    InterfaceSnapshot snapshot;
    snapshot.screenPixels = {1280, 720};  // a drawable of two pixels per window pixel
    snapshot.screens = {"MainMenuScreen"};
    InterfaceElement toggle;
    toggle.path = "ScreensCanvas/Menu/Sound";
    toggle.name = "Sound";
    toggle.kind = "toggle";
    toggle.layer = "ScreensCanvas/Menu";
    // Upper edge 600 + 100 = 700, so the top is (720 - 700) / 2 = 10, and the result is
    // [50,10,100,50].
    toggle.rect = {{100, 600}, {200, 100}};
    toggle.isOn = true;
    toggle.interactable = true;
    InterfaceElement label;
    label.path = "InGameUI/Score";
    label.kind = "text";
    label.text = "1,250";
    label.rect = {{0, 0}, {1280, 60}};
    // The text's rectangle goes through the same conversion: (720 - 50) / 2 = 335 for the top, 80
    // by 40 pixels become 40 by 20.
    label.textRect = engine::Rect{{600, 10}, {80, 40}};
    InterfaceElement slider;
    slider.kind = "slider";
    slider.value = 0.5f;
    slider.handler = "OnVolume";
    snapshot.elements = {toggle, label, slider};

    const auto json = nlohmann::json::parse(InterfaceDump::ToJson(snapshot, {640, 360}));
    EXPECT_EQ(json["window"], nlohmann::json::parse("[640,360]"));
    EXPECT_EQ(json["screens"], nlohmann::json::parse(R"(["MainMenuScreen"])"));
    EXPECT_TRUE(json["dialog"].is_null());
    const auto& e = json["elements"];
    ASSERT_EQ(e.size(), 3u);
    EXPECT_EQ(e[0]["rect"], nlohmann::json::parse("[50,10,100,50]"));
    // One "value" key serves both widgets: a boolean for the toggle, a number for the slider, null
    // for the label.
    EXPECT_EQ(e[0]["value"], true);
    EXPECT_TRUE(e[0]["handler"].is_null());
    EXPECT_EQ(e[0]["layer"], "ScreensCanvas/Menu");
    // An unmeasured text rectangle leaves its key out altogether, unlike value and handler, which
    // are written as null.
    EXPECT_FALSE(e[0].contains("textRect"));
    EXPECT_EQ(e[1]["rect"], nlohmann::json::parse("[0,330,640,30]"));
    EXPECT_EQ(e[1]["textRect"], nlohmann::json::parse("[300,335,40,20]"));
    EXPECT_TRUE(e[1]["value"].is_null());
    EXPECT_EQ(e[2]["value"], 0.5);
    EXPECT_EQ(e[2]["handler"], "OnVolume");
    // The slider was given only a kind, a value and a handler, yet the other keys must be present
    // too, so readers need not test for them.
    for (const char* key : {"path", "name", "kind", "text", "rect", "interactable", "value", "handler", "layer"}) EXPECT_TRUE(e[2].contains(key)) << key;
}

// The list is 400 units high and its content 1400, unscrolled. Items 0 and 1 fit, item 2 is cut at
// the lower edge, and items 3 and 4 start below it and must be missing. Rectangles in the dump are
// the visible part, not the full widget.
TEST_F(InterfaceDumpTest, InsideAScrollViewOnlyWhatItsViewportShowsIsShown) {
    engine::Scene& scene = Scene();
    engine::Transform& panel = mainMenu->UIPanel->GetGameObject().GetTransform();
    GameObject& view = Part(scene, panel, "List", {0, 0}, {600, 400});  // shows items 0 and 1, half of 2
    auto& scroll = view.AddComponent<engine::ScrollView>();
    GameObject& content = Part(scene, view.GetTransform(), "Content", {0, 0}, {600, 1400});
    auto& contentRect = *content.GetComponent<engine::RectTransform>();
    // Anchored and pivoted at the top centre, the content at y = 0 has its top edge on the list's
    // top edge.
    contentRect.anchorMin = contentRect.anchorMax = contentRect.pivot = {0.5f, 1.0f};
    scroll.content = &contentRect;
    for (int i = 0; i < 5; ++i) {
        engine::Button& item = style::MakeButton(scene, content.GetTransform(), "Item" + std::to_string(i), std::to_string(i), style::Action, {0, 0}, {500, 160});
        auto& r = *item.GetGameObject().GetComponent<engine::RectTransform>();
        r.anchorMin = r.anchorMax = {0.5f, 1.0f};
        // The 160-unit items sit 180 apart, measured from the content's top. Item 2 covers 360 to
        // 520, so 40 units of it are above the viewport's end at 400.
        r.anchoredPosition = {0, -80.0f - 180.0f * static_cast<float>(i)};  // tops at 0, 180, 360, 540, 720
    }
    manager->PushMainMenu();
    Settle();
    const auto elements = ByPath(Take());
    const std::string items = std::string(Menu) + "/Panel/List/Content/Item";
    const engine::Rect viewport = ScreenRectOf(view);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(elements.contains(items + std::to_string(i)));
        const engine::Rect r = elements.at(items + std::to_string(i)).rect;
        // Y grows upwards, so Min.y is the lower edge, the one that clipping moves for item 2.
        EXPECT_GE(r.Min.y, viewport.Min.y - 0.01f) << "only the part in view";
    }
    EXPECT_LT(elements.at(items + "2").rect.Size.y, elements.at(items + "1").rect.Size.y) << "item 2 is cut by the viewport's edge";
    for (int i = 3; i < 5; ++i) EXPECT_FALSE(elements.contains(items + std::to_string(i))) << "scrolled out of sight: " << i;
    const engine::Rect list = elements.at(std::string(Menu) + "/Panel/List/Content").rect;
    EXPECT_NEAR(list.Size.y, viewport.Size.y, 0.01f) << "the content shows through the viewport alone";
}
