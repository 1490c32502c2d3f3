/*
 * Passes a click on to the listeners if the button is interactable.
 */
#include "engine/ui/Button.h"

namespace tilvo::engine {

void Button::OnPointerClick(const PointerEventData& /*data*/) {
    if (IsInteractable()) onClick.Invoke();
}

}  // namespace tilvo::engine
