// An on/off switch: a click flips isOn and calls onValueChanged(isOn); the checkmark graphic is
// shown exactly while it is on. Setting the same value again notifies nobody.
#pragma once

#include "engine/ui/Selectable.h"
#include "engine/ui/UiEvent.h"

namespace tilvo::engine {

class Toggle : public Selectable {
public:
    Graphic* graphic = nullptr;  // the checkmark; authored
    UiEvent<bool> onValueChanged;

    bool IsOn() const { return _isOn; }
    void SetIsOn(bool on);                // notifies when it changes
    void SetIsOnWithoutNotify(bool on);   // for filling a screen from saved settings

    void OnPointerClick(const PointerEventData& data) override;

protected:
    void OnEnable() override;

private:
    void ShowCheckmark();
    bool _isOn = true;
};

}  // namespace tilvo::engine
