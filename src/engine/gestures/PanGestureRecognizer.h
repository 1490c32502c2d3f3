// A drag with one or more fingers. Begins once the focus has moved more than ThresholdUnits
// from where the first finger went down; the update that begins it reports Began and then
// Executing with all the movement so far, so the Executing deltas add up to the whole drag.
// Ends when every tracked finger is lifted, with the release velocity.
#pragma once

#include "engine/gestures/GestureRecognizer.h"

namespace tilvo::engine {

class PanGestureRecognizer : public GestureRecognizer {
public:
    PanGestureRecognizer();  // ThresholdUnits 0.05 (about 1.3 mm), one touch

protected:
    void ProcessUpdate(const Frame& frame) override;
};

}  // namespace tilvo::engine
