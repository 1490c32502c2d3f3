/*
 * Holds an on/off state that clicks flip while the toggle is interactable; SetIsOn updates the
 * checkmark before it notifies, and enabling shows the checkmark for the state held.
 */
#include "engine/ui/Toggle.h"

namespace tilvo::engine {

void Toggle::SetIsOn(bool on) {
    if (on == _isOn) return;
    SetIsOnWithoutNotify(on);
    onValueChanged.Invoke(_isOn);
}

void Toggle::SetIsOnWithoutNotify(bool on) {
    _isOn = on;
    ShowCheckmark();
}

void Toggle::OnPointerClick(const PointerEventData& /*data*/) {
    if (IsInteractable()) SetIsOn(!_isOn);
}

void Toggle::OnEnable() {
    Selectable::OnEnable();
    ShowCheckmark();
}

void Toggle::ShowCheckmark() {
    if (graphic) graphic->SetEnabled(_isOn);
}

}  // namespace tilvo::engine
