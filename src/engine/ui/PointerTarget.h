// Base of interface components that take pointer events from the PointerRouter. For each kind
// of event the router picks the nearest target at or above the topmost hit that says it
// handles that kind, so a button inside a scroll view takes the press while the scroll view
// takes the drag. Events arrive on the main thread, before Update.
#pragma once

#include "engine/scene/Component.h"
#include "engine/ui/PointerEventData.h"

namespace tilvo::engine {

class PointerTarget : public Component {
public:
    virtual bool HandlesPress() const { return false; }   // down, up, click
    virtual bool HandlesDrag() const { return false; }    // begin drag, drag, end drag
    virtual bool HandlesScroll() const { return false; }  // mouse wheel
    virtual bool HandlesHover() const { return false; }   // enter, exit (mouse only)

    virtual void OnPointerDown(const PointerEventData& /*data*/) {}
    virtual void OnPointerUp(const PointerEventData& /*data*/) {}     // to the target that took the down
    virtual void OnPointerClick(const PointerEventData& /*data*/) {}  // released over the target that took the down, without a drag elsewhere
    virtual void OnBeginDrag(const PointerEventData& /*data*/) {}
    virtual void OnDrag(const PointerEventData& /*data*/) {}
    virtual void OnEndDrag(const PointerEventData& /*data*/) {}
    virtual void OnScroll(const PointerEventData& /*data*/) {}
    virtual void OnPointerEnter(const PointerEventData& /*data*/) {}
    virtual void OnPointerExit(const PointerEventData& /*data*/) {}
};

}  // namespace tilvo::engine
