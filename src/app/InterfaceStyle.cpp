#include "app/InterfaceStyle.h"

#include "engine/scene/RectTransform.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/UiImage.h"

#include <algorithm>

namespace tilvo::style {

using namespace engine;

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

TextLabel& MakeLabel(Scene& scene, Transform& parent, const std::string& name, const std::string& text, float fontSize, Color color,
                     bool bold, Vector2 position, Vector2 size) {
    TextLabel& label = Text(Element(scene, parent, name, position, size), fontSize, color, bold);
    label.SetText(text);
    return label;
}

GameObject& MakePanel(Scene& scene, Transform& parent, const std::string& name, Vector2 position, Vector2 size) {
    GameObject& edge = Element(scene, parent, name, position, size);
    Fill(edge, PanelEdge, PanelRadius, true);
    GameObject& face = Element(scene, edge.GetTransform(), "Face", {0, 0}, size - Vector2(8, 8));
    Fill(face, PanelColor, PanelRadius - 4, false);
    return face;
}

Button& MakeButton(Scene& scene, Transform& parent, const std::string& name, const std::string& caption, Color color, Vector2 position,
                   Vector2 size) {
    GameObject& o = Element(scene, parent, name, position, size);
    auto& image = Fill(o, color, size.y * 0.5f, true);
    auto& button = o.AddComponent<Button>();
    button.targetGraphic = &image;
    auto& label = Text(Element(scene, o.GetTransform(), "Text", {0, 2}, size), std::min(size.y * 0.42f, 52.0f), Color{1, 1, 1, 1}, true);
    label.SetText(caption);
    return button;
}

}  // namespace tilvo::style
