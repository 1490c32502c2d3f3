// A horizontal value control: pressing or dragging on its track sets the value from where the
// pointer is (left edge = minValue, right edge = maxValue), clamped and, with wholeNumbers,
// rounded; onValueChanged(value) is called on every change. The fill stretches from the left to
// the value and the handle sits at it.
#pragma once

#include "engine/scene/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiEvent.h"

namespace tilvo::engine {

class Slider : public Selectable {
public:
    float minValue = 0.0f;
    float maxValue = 1.0f;
    bool wholeNumbers = false;
    RectTransform* fillRect = nullptr;    // authored; anchored 0..value in its parent
    RectTransform* handleRect = nullptr;  // authored; anchored at the value in its parent
    UiEvent<float> onValueChanged;

    float Value() const { return _value; }
    void SetValue(float value);               // notifies when it changes
    void SetValueWithoutNotify(float value);  // for filling a screen from saved settings
    float NormalizedValue() const;            // 0..1 between minValue and maxValue

    bool HandlesDrag() const override { return true; }
    void OnPointerDown(const PointerEventData& data) override;
    void OnDrag(const PointerEventData& data) override;

protected:
    void OnEnable() override;

private:
    float Clamp(float value) const;
    void SetFromPointer(Vector2 screenPosition);
    void UpdateVisuals();
    float _value = 0.0f;
};

}  // namespace tilvo::engine
