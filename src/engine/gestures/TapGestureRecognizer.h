// A quick touch: every tracked finger lifted within MaximumDurationSeconds of the first going
// down, none having moved more than ThresholdUnits. Discrete: Possible → Ended (or Failed).
// The focus is the centre of where the fingers went down.
#pragma once

#include "engine/gestures/GestureRecognizer.h"

namespace tilvo::engine {

class TapGestureRecognizer : public GestureRecognizer {
public:
    TapGestureRecognizer();  // ThresholdUnits 0.1 (about 2.5 mm), one touch

    float MaximumDurationSeconds = 0.4f;  // longer holds fail

protected:
    void ProcessUpdate(const Frame& frame) override;
    void OnReset() override;

private:
    double _startTime = 0;
    bool _pending = false;  // tracking a would-be tap
};

}  // namespace tilvo::engine
