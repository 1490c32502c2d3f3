/*
 * Turns a handful of numbers into finished interface objects. Element makes an object with its
 * rectangle, Fill and Text put something visible on it, and the Make functions combine these into
 * panels, buttons, sliders and toggles. A control is joined to its own child graphics by pointers,
 * so those children are built before the control is returned. Of the images in each widget exactly
 * one takes raycasts, the one covering the whole widget.
 */
#include "app/InterfaceStyle.h"

#include "engine/scene/RectTransform.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Slider.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UiImage.h"

#include <algorithm>

namespace tilvo::style {

using namespace engine;

// Sets only position and size; anchors and pivot keep the RectTransform's defaults. A caller that
// needs other anchors changes them afterwards.
GameObject& Element(Scene& scene, Transform& parent, const std::string& name, Vector2 position, Vector2 size) {
    GameObject& o = scene.CreateObject(name, &parent);
    auto& rect = o.AddComponent<RectTransform>();
    rect.anchoredPosition = position;
    rect.sizeDelta = size;
    return o;
}

// Adds a new image on each call instead of recolouring an existing one, so call it once per object
// and use the returned reference for later changes.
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

TextLabel& MakeLabel(Scene& scene, Transform& parent, const std::string& name, const std::string& text, float fontSize, Color color,
                     bool bold, Vector2 position, Vector2 size) {
    TextLabel& label = Text(Element(scene, parent, name, position, size), fontSize, color, bold);
    label.SetText(text);
    return label;
}

GameObject& MakePanel(Scene& scene, Transform& parent, const std::string& name, Vector2 position, Vector2 size) {
    GameObject& edge = Element(scene, parent, name, position, size);
    Fill(edge, PanelEdge, PanelRadius, true);
    // Centred and 8 units smaller both ways, which leaves 4 units of gold on each side: an edge of
    // 980 x 560 gets a face of 972 x 552. The size is worked out once, so resizing the edge later
    // does not resize the face.
    GameObject& face = Element(scene, edge.GetTransform(), "Face", {0, 0}, size - Vector2(8, 8));
    // The radius shrinks by the same 4 units, so the inner and outer corners stay concentric.
    Fill(face, PanelColor, PanelRadius - 4, false);
    return face;
}

Button& MakeButton(Scene& scene, Transform& parent, const std::string& name, const std::string& caption, Color color, Vector2 position,
                   Vector2 size) {
    GameObject& o = Element(scene, parent, name, position, size);
    // A radius of half the height makes the ends full semicircles: 70 for a height of 140.
    auto& image = Fill(o, color, size.y * 0.5f, true);
    auto& button = o.AddComponent<Button>();
    button.targetGraphic = &image;
    // The caption is 42% of the height, capped at 52: a height of 100 gives 42, while 140 would
    // give 58.8 and is held at 52.
    auto& label = Text(Element(scene, o.GetTransform(), "Text", {0, 2}, size), std::min(size.y * 0.42f, 52.0f), Color{1, 1, 1, 1}, true);
    label.SetText(caption);
    return button;
}

namespace {
const Color Track = Color::Rgba8(10, 14, 32);
const Color Knob = Color::Rgba8(250, 246, 232);
// Fully transparent, for images that are there to receive presses and not to be seen.
const Color Clear{0, 0, 0, 0};
}  // namespace

Slider& MakeSlider(Scene& scene, Transform& parent, const std::string& name, float minValue, float maxValue, Vector2 position,
                   Vector2 size) {
    GameObject& o = Element(scene, parent, name, position, size);
    Fill(o, Clear, 0, true);  // presses anywhere on the rectangle, not only on the thin track
    auto& slider = o.AddComponent<Slider>();
    slider.minValue = minValue;
    slider.maxValue = maxValue;

    GameObject& track = scene.CreateObject("Track", &o.GetTransform());
    auto& trackRect = track.AddComponent<RectTransform>();
    // Both anchors at half height, spread from left to right: the track is as wide as the slider
    // and stays 22 units thick whatever the slider's height.
    trackRect.anchorMin = {0, 0.5f};
    trackRect.anchorMax = {1, 0.5f};
    trackRect.sizeDelta = {0, 22};
    Fill(track, Track, 11, false);

    GameObject& fill = scene.CreateObject("Fill", &track.GetTransform());
    auto& fillRect = fill.AddComponent<RectTransform>();
    fillRect.anchorMin = {0, 0};
    // Starts with no width. As sizeDelta is zero, the width comes from the anchors alone: an
    // anchorMax.x of 0.5 would fill half the track.
    fillRect.anchorMax = {0, 1};
    fillRect.sizeDelta = {0, 0};
    Fill(fill, TitleColor, 11, false);

    GameObject& handle = scene.CreateObject("Handle", &track.GetTransform());
    auto& handleRect = handle.AddComponent<RectTransform>();
    handleRect.sizeDelta = {72, 72};
    Fill(handle, PanelEdge, 36, false);
    // The knob leaves a 6-unit gold ring of the 72-unit handle showing, and it is the knob, not
    // the ring, that serves as the target graphic.
    slider.targetGraphic = &Fill(Element(scene, handle.GetTransform(), "Knob", {0, 0}, {60, 60}), Knob, 30, false);

    slider.fillRect = &fillRect;
    slider.handleRect = &handleRect;
    return slider;
}

Toggle& MakeToggle(Scene& scene, Transform& parent, const std::string& name, const std::string& caption, Vector2 position, Vector2 size) {
    GameObject& row = Element(scene, parent, name, position, size);
    Fill(row, Clear, 0, true);
    auto& toggle = row.AddComponent<Toggle>();

    GameObject& label = scene.CreateObject("Label", &row.GetTransform());
    auto& labelRect = label.AddComponent<RectTransform>();
    labelRect.anchorMin = {0, 0};
    labelRect.anchorMax = {1, 1};
    labelRect.pivot = {0, 0.5f};
    // Anchored to the row's full width less 140, from the left edge: a row of 600 leaves 460 for
    // the caption. The box takes 102 units at the right, so 38 stay free between them.
    labelRect.sizeDelta = {-140, 0};
    labelRect.anchoredPosition = {0, 0};
    TextLabel& text = Text(label, BodySize, TextColor, false);
    text.alignment = TextAlignment::Left;
    text.SetText(caption);

    GameObject& box = scene.CreateObject("Box", &row.GetTransform());
    auto& boxRect = box.AddComponent<RectTransform>();
    // Anchors and pivot share the middle of the right edge, so the box keeps its 6-unit distance
    // from that edge at any row width.
    boxRect.anchorMin = boxRect.anchorMax = boxRect.pivot = {1, 0.5f};
    boxRect.anchoredPosition = {-6, 0};
    boxRect.sizeDelta = {96, 96};
    toggle.targetGraphic = &Fill(box, PanelEdge, 26, false);
    Fill(Element(scene, box.GetTransform(), "Face", {0, 0}, {84, 84}), Track, 21, false);
    TextLabel& check = Text(Element(scene, box.GetTransform(), "Check", {0, 2}, {96, 96}), 64, TitleColor, true);
    check.SetText("\u2713");
    // Only the check mark is handed over as the toggle's graphic; the box around it is separate
    // and stays visible when the toggle is off.
    toggle.graphic = &check;
    return toggle;
}

}  // namespace tilvo::style
