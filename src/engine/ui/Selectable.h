// Base of the widgets a player presses (button, toggle, slider): whether it takes input, and a
// colour tint of its target graphic by state (normal, highlighted, pressed, disabled). The
// tints multiply the graphic's base colour, captured at Awake; recolour through SetBaseColor.
#pragma once

#include "engine/scene/MathTypes.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/PointerTarget.h"

namespace tilvo::engine {

class Selectable : public PointerTarget {
public:
    struct ColorBlock {
        Color normalColor{1, 1, 1, 1};
        Color highlightedColor{0.96f, 0.96f, 0.96f, 1};
        Color pressedColor{0.78f, 0.78f, 0.78f, 1};
        Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
    };

    bool interactable = true;
    Graphic* targetGraphic = nullptr;  // authored; when null, the Graphic on the same object
    ColorBlock colors;

    // Its own flag, active and enabled, and every CanvasGroup above lets it interact.
    bool IsInteractable() const;
    void SetBaseColor(Color color);
    Color BaseColor() const { return _baseColor; }
    Color CurrentTint() const;  // the ColorBlock entry of the current state

    bool HandlesPress() const override { return true; }
    bool HandlesHover() const override { return true; }
    void OnPointerDown(const PointerEventData& data) override;
    void OnPointerUp(const PointerEventData& data) override;
    void OnPointerEnter(const PointerEventData& data) override;
    void OnPointerExit(const PointerEventData& data) override;

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;  // follows changes of the groups above
    void ApplyTint();

private:
    Color _baseColor{1, 1, 1, 1};
    bool _pressed = false;
    bool _hovered = false;
};

}  // namespace tilvo::engine
