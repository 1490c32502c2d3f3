// A pressable widget: a click (down and up over it) calls onClick's listeners once, only while
// it is interactable (its own flag and every CanvasGroup above).
#pragma once

#include "engine/ui/Selectable.h"
#include "engine/ui/UiEvent.h"

namespace tilvo::engine {

class Button : public Selectable {
public:
    UiEvent<> onClick;

    void OnPointerClick(const PointerEventData& data) override;
};

}  // namespace tilvo::engine
