/*
 * Builds the two canvases the interface hangs on, and the two dialogs, a message box with OK and a
 * question with Yes and No. ComposeInterface runs once per scene and only stores the two template
 * functions in the dialog manager; no dialog object exists until one of them is called. Both start
 * from the same frame and add their own buttons to its footer. ComposeInterfaceEffects later wraps
 * the stored templates, so it has to run after this.
 */
#include "app/InterfaceTemplates.h"

#include "app/InterfaceStyle.h"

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
using namespace style;

// The raycaster is what lets taps reach the canvas; the focus ring's canvas goes without one to
// take none.
GameObject& Canvas2(Scene& scene, const std::string& name, int sortingOrder) {
    GameObject& o = scene.CreateObject(name);
    auto& canvas = o.AddComponent<Canvas>();
    canvas.sortingOrder = sortingOrder;
    canvas.referenceShortSide = ReferenceShortSide;
    o.AddComponent<GraphicRaycaster>();
    return o;
}

// Dim backdrop that takes every tap (the dialog is modal), then the panel with its header and
// body; the caller adds the footer.
GameObject& DialogFrame(Scene& scene, Transform* parent, const std::string& name, GameObject*& footer) {
    GameObject& root = scene.CreateObject(name, parent);
    root.AddComponent<RectTransform>().Stretch();
    Fill(root, Backdrop, 0, true);
    root.SetActive(false);  // the manager activates it once filled

    // The gold border is the edge showing around a face 8 units smaller: 4 units a side, hence
    // corner radius 44 outside and 40 inside.
    const Vector2 panelSize{980, 560};
    GameObject& edge = Element(scene, root.GetTransform(), "DialogPanel", {0, 0}, panelSize);
    Fill(edge, PanelEdge, 44, true);
    GameObject& face = Element(scene, edge.GetTransform(), "Face", {0, 0}, panelSize - Vector2(8, 8));
    Fill(face, PanelColor, 40, false);

    // Offsets count from the panel's centre, y up: the header spans 135 to 245, inside the panel's
    // top at 280.
    GameObject& header = Element(scene, edge.GetTransform(), "Header", {0, 190}, {900, 110});
    Text(Element(scene, header.GetTransform(), "Title", {0, 0}, {900, 110}), 60, TitleColor, true);
    GameObject& rule = Element(scene, edge.GetTransform(), "Rule", {0, 128}, {820, 4});
    Fill(rule, Color{1, 0.84f, 0.4f, 0.35f}, 2, false);

    GameObject& body = Element(scene, edge.GetTransform(), "Body", {0, 10}, {900, 220});
    Text(Element(scene, body.GetTransform(), "Message", {0, 0}, {900, 220}), 40, TextColor, false);

    // Buttons 140 high overhang this 120 footer by 10 each way, reaching -120 to -260: still clear
    // of the body's end at -100 and the panel's at -280.
    footer = &Element(scene, edge.GetTransform(), "Footer", {0, -190}, {900, 120});
    return root;
}
}  // namespace

GameObject& MessageBoxTemplate(Scene& scene, Transform* parent) {
    GameObject* footer = nullptr;
    GameObject& root = DialogFrame(scene, parent, "MessageBox", footer);
    MakeButton(scene, footer->GetTransform(), "Button - OK", "OK", Confirm, {0, 0}, {340, ButtonHeight});
    return root;
}

GameObject& YesNoDialogTemplate(Scene& scene, Transform* parent) {
    GameObject* footer = nullptr;
    GameObject& root = DialogFrame(scene, parent, "YesNoDialog", footer);
    GameObject& buttons = Element(scene, footer->GetTransform(), "Buttons", {0, 0}, {900, 120});
    // Every yes/no question the game asks has Yes as the step that cannot be taken back (abandon
    // the game, leave this account for another): Yes looks it, No is the calm choice.
    MakeButton(scene, buttons.GetTransform(), "Button - Yes", "Yes", Decline, {-200, 0}, {340, ButtonHeight});
    // Centres 400 apart and widths of 340 leave 60 units between the two buttons.
    MakeButton(scene, buttons.GetTransform(), "Button - No", "No", Action, {200, 0}, {340, ButtonHeight});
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
