/*
 * Maps the pointer's x within the slider's own rectangle to a value, and the value back to the
 * anchors of the fill and the handle. Press and drag both go through SetFromPointer to SetValue,
 * which stores by way of SetValueWithoutNotify and then notifies.
 */
#include "engine/ui/Slider.h"

#include "engine/scene/GameObject.h"
#include "engine/ui/InterfaceRect.h"

#include <algorithm>
#include <cmath>

namespace tilvo::engine {

float Slider::Clamp(float value) const {
    // The limits may be set in reverse, and std::clamp requires low <= high.
    const float low = std::min(minValue, maxValue);
    const float high = std::max(minValue, maxValue);
    value = std::clamp(value, low, high);
    return wholeNumbers ? std::round(value) : value;
}

void Slider::SetValue(float value) {
    const float before = _value;
    SetValueWithoutNotify(value);
    // Compares what was stored, after clamping and rounding: with whole numbers from 0 to 10, a
    // drag from 3.2 to 3.4 stays at 3 and is silent.
    if (_value != before) onValueChanged.Invoke(_value);
}

void Slider::SetValueWithoutNotify(float value) {
    _value = Clamp(value);
    UpdateVisuals();
}

float Slider::NormalizedValue() const {
    if (maxValue == minValue) return 0.0f;
    return std::clamp((_value - minValue) / (maxValue - minValue), 0.0f, 1.0f);
}

void Slider::OnPointerDown(const PointerEventData& data) {
    Selectable::OnPointerDown(data);
    if (IsInteractable()) SetFromPointer(data.position);
}

void Slider::OnDrag(const PointerEventData& data) {
    if (IsInteractable()) SetFromPointer(data.position);
}

void Slider::OnEnable() {
    Selectable::OnEnable();
    UpdateVisuals();
}

void Slider::SetFromPointer(Vector2 screenPosition) {
    const auto* track = GetGameObject().GetComponent<RectTransform>();
    if (!track) return;
    const Rect rect = InterfaceRect::Of(*track).screen;
    if (rect.Size.x <= 0) return;
    const float t = std::clamp((screenPosition.x - rect.Min.x) / rect.Size.x, 0.0f, 1.0f);
    SetValue(minValue + (maxValue - minValue) * t);
}

void Slider::UpdateVisuals() {
    const float t = NormalizedValue();
    if (fillRect) {
        fillRect->anchorMin.x = 0.0f;
        fillRect->anchorMax.x = t;
    }
    if (handleRect) handleRect->anchorMin.x = handleRect->anchorMax.x = t;
}

}  // namespace tilvo::engine
