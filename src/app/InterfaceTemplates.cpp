#include "app/InterfaceTemplates.h"

#include "engine/gfx/GraphicRaycaster.h"
#include "engine/scene/RectTransform.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/UiImage.h"
#include "ui/DialogManager.h"

namespace tilvo {

using namespace engine;

namespace {
// The game's interface palette: deep navy panels over the board's night blue, warm gold titles.
const Color PanelColor = Color::Rgba8(24, 30, 58, 245);
const Color PanelEdge = Color::Rgba8(255, 214, 102, 255);
const Color TitleColor = Color::Rgba8(255, 214, 102);
const Color TextColor = Color::Rgba8(232, 236, 248);
const Color Confirm = Color::Rgba8(64, 182, 132);
const Color Decline = Color::Rgba8(214, 88, 96);
const Color Dim = Color{0.0f, 0.0f, 0.04f, 0.6f};

GameObject& Element(Scene& scene, Transform& parent, const std::string& name, Vector2 position, Vector2 size) {
    GameObject& o = scene.CreateObject(name, &parent);
    auto& rect = o.AddComponent<RectTransform>();
    rect.anchoredPosition = position;
    rect.sizeDelta = size;
    return o;
}

UiImage& Fill(GameObject& o, Color color, float cornerRadius, bool raycastTarget) {
    auto& image = o.AddComponent<UiImage>();
    image.color = color;
    image.cornerRadius = cornerRadius;
    image.raycastTarget = raycastTarget;
    return image;
}

TextLabel& Text(GameObject& o, float fontSize, Color color, bool bold) {
    auto& label = o.AddComponent<TextLabel>();
    label.fontSize = fontSize;
    label.color = color;
    label.bold = bold;
    return label;
}

GameObject& Canvas2(Scene& scene, const std::string& name, int sortingOrder) {
    GameObject& o = scene.CreateObject(name);
    o.AddComponent<Canvas>().sortingOrder = sortingOrder;
    o.AddComponent<GraphicRaycaster>();
    return o;
}

// Dim backdrop that takes every tap (the dialog is modal), then the panel with its header and
// body; the caller adds the footer.
GameObject& DialogFrame(Scene& scene, Transform* parent, const std::string& name, GameObject*& footer) {
    GameObject& root = scene.CreateObject(name, parent);
    root.AddComponent<RectTransform>().Stretch();
    Fill(root, Dim, 0, true);
    root.SetActive(false);  // the manager activates it once filled

    const Vector2 panelSize{980, 560};
    GameObject& edge = Element(scene, root.GetTransform(), "DialogPanel", {0, 0}, panelSize);
    Fill(edge, PanelEdge, 44, true);
    GameObject& face = Element(scene, edge.GetTransform(), "Face", {0, 0}, panelSize - Vector2(8, 8));
    Fill(face, PanelColor, 40, false);

    GameObject& header = Element(scene, edge.GetTransform(), "Header", {0, 190}, {900, 110});
    Text(Element(scene, header.GetTransform(), "Title", {0, 0}, {900, 110}), 60, TitleColor, true);
    GameObject& rule = Element(scene, edge.GetTransform(), "Rule", {0, 128}, {820, 4});
    Fill(rule, Color{1, 0.84f, 0.4f, 0.35f}, 2, false);

    GameObject& body = Element(scene, edge.GetTransform(), "Body", {0, 10}, {900, 220});
    Text(Element(scene, body.GetTransform(), "Message", {0, 0}, {900, 220}), 40, TextColor, false);

    footer = &Element(scene, edge.GetTransform(), "Footer", {0, -190}, {900, 120});
    return root;
}
}  // namespace

Button& MakeButton(Scene& scene, Transform& parent, const std::string& name, const std::string& caption, Color color,
                   Vector2 position, Vector2 size) {
    GameObject& o = Element(scene, parent, name, position, size);
    auto& image = Fill(o, color, size.y * 0.5f, true);
    auto& button = o.AddComponent<Button>();
    button.targetGraphic = &image;
    auto& label = Text(Element(scene, o.GetTransform(), "Text", {0, 2}, size), size.y * 0.42f, Color{1, 1, 1, 1}, true);
    label.SetText(caption);
    return button;
}

GameObject& MessageBoxTemplate(Scene& scene, Transform* parent) {
    GameObject* footer = nullptr;
    GameObject& root = DialogFrame(scene, parent, "MessageBox", footer);
    MakeButton(scene, footer->GetTransform(), "Button - OK", "OK", Confirm, {0, 0}, {340, 104});
    return root;
}

GameObject& YesNoDialogTemplate(Scene& scene, Transform* parent) {
    GameObject* footer = nullptr;
    GameObject& root = DialogFrame(scene, parent, "YesNoDialog", footer);
    GameObject& buttons = Element(scene, footer->GetTransform(), "Buttons", {0, 0}, {900, 120});
    MakeButton(scene, buttons.GetTransform(), "Button - Yes", "Yes", Confirm, {-200, 0}, {340, 104});
    MakeButton(scene, buttons.GetTransform(), "Button - No", "No", Decline, {200, 0}, {340, 104});
    return root;
}

InterfaceScene ComposeInterface(Scene& scene) {
    InterfaceScene out;
    out.screensCanvas = &Canvas2(scene, "ScreensCanvas", 10);
    out.dialogCanvas = &Canvas2(scene, "DialogCanvas", 20);
    GameObject& dialogs = scene.CreateObject("DialogManager");
    out.dialogManager = &dialogs.AddComponent<DialogManager>();
    out.dialogManager->canvas = &out.dialogCanvas->GetTransform();
    out.dialogManager->MsgboxTemplate = MessageBoxTemplate;
    out.dialogManager->YNDialogTemplate = YesNoDialogTemplate;
    return out;
}

}  // namespace tilvo
