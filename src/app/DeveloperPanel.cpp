/*
 * Sets up a free-flight control for the main camera and a small panel with two sliders to tune it.
 * The MovementControl and its ViewShortcuts share one object, while the UIControl sits on a
 * separate canvas and points at the movement, the panel and both sliders. A slider change reaches
 * the UIControl through a listener, and the control holds the pointer to the movement. Without a
 * camera the panel is still built, but the movement is given no target here.
 */
#include "app/DeveloperPanel.h"

#include "app/CompositionContext.h"
#include "game/GameManager.h"
#include "app/InterfaceStyle.h"
#include "camera/MovementControl.h"
#include "camera/ViewShortcuts.h"
#include "engine/gfx/GraphicRaycaster.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/Camera.h"
#include "engine/scene/RectTransform.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Slider.h"
#include "engine/ui/TextLabel.h"
#include "screens/UIControl.h"

namespace tilvo {

using namespace engine;
using namespace style;

void ComposeDeveloperPanel(const CompositionContext& context) {
    Scene& scene = context.scene;
    const GameScene& game = context.game;
    GameObject& flight = scene.CreateObject("FreeFlight");
    auto& movement = flight.AddComponent<MovementControl>();
    if (game.camera) {
        Transform& camera = game.camera->GetTransform();
        movement.target = &camera;
        // The look starts from the camera's own angles, so taking over does not snap the view.
        const Vector3 angles = ToEulerDegrees(camera.localRotation);
        // The rotation is kept divided by lookSpeed, so an x angle of 18 degrees with a lookSpeed
        // of 2 is stored as 9. It uses the lookSpeed of this moment, which must not be zero.
        movement.currentRotation = {angles.x / movement.lookSpeed, angles.y / movement.lookSpeed};
        // A body to bump into the board with; rays for taps start inside it, so it never takes one.
        if (!camera.GetGameObject().GetComponent<BoxCollider>()) camera.GetGameObject().AddComponent<BoxCollider>().size = Vector3(0.5f);
    }
    movement.paused = true;
    flight.AddComponent<ViewShortcuts>().Control = &movement;

    GameObject& canvasObject = scene.CreateObject("DeveloperCanvas");
    auto& canvas = canvasObject.AddComponent<Canvas>();
    canvas.sortingOrder = 30;  // over the screens and dialogs, under the performance readouts
    canvas.referenceShortSide = ReferenceShortSide;
    canvas.useSafeArea = true;
    canvasObject.AddComponent<GraphicRaycaster>();
    // Sits on the canvas object and not on the panel, because components of a hidden object are
    // not run and this one has to work while the panel is closed.
    auto& control = canvasObject.AddComponent<UIControl>();
    control.movementControl = &movement;

    GameObject& face = MakePanel(scene, canvasObject.GetTransform(), "FreeFlightPanel", {0, 0}, {760, 470});
    // The outer edge, not the returned face, is what gets positioned and handed to the control as
    // its gui, so border and contents show and hide as one.
    GameObject& panel = *face.Parent();
    auto& panelRect = *panel.GetComponent<RectTransform>();
    // With anchors and pivot all at the top left, the offset below places the panel's own top left
    // corner: 24 units in and 190 down.
    panelRect.anchorMin = panelRect.anchorMax = panelRect.pivot = {0, 1};
    panelRect.anchoredPosition = {24, -190};  // under the in-game bar
    Transform& f = face.GetTransform();
    MakeLabel(scene, f, "Title", "Free flight", HeadingSize, TitleColor, true, {0, 165}, {680, 80});
    // Builds one caption and slider pair at height y. The caption spans -340 to -60 and the slider
    // -30 to 330, which leaves 30 units between them.
    auto row = [&](const std::string& name, const std::string& caption, float y, float minValue, float maxValue) -> Slider& {
        TextLabel& label = MakeLabel(scene, f, name + "Label", caption, BodySize, TextColor, false, {-200, y}, {280, MinTouch});
        label.alignment = TextAlignment::Left;
        return MakeSlider(scene, f, name, minValue, maxValue, {150, y}, {360, MinTouch});
    };
    Slider& speed = row("MoveSpeed", "Speed", 45, 0.5f, 30.0f);
    Slider& boost = row("MoveAccelleration", "Shift boost", -95, 1.0f, 10.0f);
    MakeLabel(scene, f, "Hint", "Tab closes it; then WASD, mouse and Shift fly", CaptionSize * 0.8f, MutedText, false, {0, -190}, {700, 50});

    control.gui = &panel;
    control.MoveSpeed = &speed;
    control.MoveAccelleration = &boost;
    // The listeners hold a handle, so a change that arrives after the control is gone does
    // nothing. They drop the new value, as the handlers take no argument; the control was given
    // the sliders above, before any listener could fire.
    const auto handle = control.GetHandleAs<UIControl>();
    speed.onValueChanged.AddListener([handle](float) {
        if (UIControl* target = handle.Get()) target->MoveSpeedChanged();
    });
    boost.onValueChanged.AddListener([handle](float) {
        if (UIControl* target = handle.Get()) target->MoveAccellerationChanged();
    });
}

}  // namespace tilvo
