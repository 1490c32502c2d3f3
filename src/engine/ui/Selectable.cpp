/*
 * Keeps pressed and hovered flags from the pointer events and paints the target graphic with the
 * base colour times the tint of the current state. ApplyTint runs on each event and again in
 * Update, since a CanvasGroup above can change without any call arriving here.
 */
#include "engine/ui/Selectable.h"

#include "engine/scene/GameObject.h"
#include "engine/ui/CanvasGroup.h"

namespace tilvo::engine {

bool Selectable::IsInteractable() const {
    return interactable && IsActiveAndEnabled() && CanvasGroup::IsInteractable(GetGameObject());
}

void Selectable::SetBaseColor(Color color) {
    _baseColor = color;
    ApplyTint();
}

Color Selectable::CurrentTint() const {
    // The order decides between states that hold together: disabled beats pressed, pressed beats
    // hovered.
    if (!IsInteractable()) return colors.disabledColor;
    if (_pressed) return colors.pressedColor;
    if (_hovered) return colors.highlightedColor;
    return colors.normalColor;
}

void Selectable::Awake() {
    if (!targetGraphic) targetGraphic = GetGameObject().GetComponent<Graphic>();
    if (targetGraphic) _baseColor = targetGraphic->color;
}

void Selectable::OnEnable() { ApplyTint(); }

void Selectable::OnDisable() {
    _pressed = _hovered = false;
    if (targetGraphic) targetGraphic->color = _baseColor;
}

void Selectable::Update() { ApplyTint(); }

void Selectable::ApplyTint() {
    if (!targetGraphic) return;
    const Color t = CurrentTint();
    const Color& b = _baseColor;
    // Starts from _baseColor, not from the graphic's present colour, or the tint would compound
    // each frame: 0.5 red pressed stays 0.39.
    targetGraphic->color = {b.r * t.r, b.g * t.g, b.b * t.b, b.a * t.a};
}

void Selectable::OnPointerDown(const PointerEventData& /*data*/) {
    _pressed = IsInteractable();
    ApplyTint();
}

void Selectable::OnPointerUp(const PointerEventData& /*data*/) {
    _pressed = false;
    ApplyTint();
}

void Selectable::OnPointerEnter(const PointerEventData& /*data*/) {
    _hovered = true;
    ApplyTint();
}

void Selectable::OnPointerExit(const PointerEventData& /*data*/) {
    _hovered = false;
    ApplyTint();
}

}  // namespace tilvo::engine
