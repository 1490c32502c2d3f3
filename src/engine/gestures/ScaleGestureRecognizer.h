// A two-finger pinch, or the mouse wheel / trackpad magnify that Input reports.
// ScaleMultiplier is the change of this update: the distance between the fingers over the
// previous update's (a wheel notch is WheelNotchMultiplier, a magnify d is 1 + d).
// Two fingers begin once their distance has changed by more than ThresholdUnits; the update
// that begins it reports Began and then Executing with the change so far. A wheel or magnify
// begins at once, executes in every frame that has some, and ends in the first frame without.
#pragma once

#include "engine/gestures/GestureRecognizer.h"

namespace tilvo::engine {

class ScaleGestureRecognizer : public GestureRecognizer {
public:
    ScaleGestureRecognizer();  // ThresholdUnits 0.15, two touches

    float ZoomSpeed = 3.0f;               // factor of ZoomAmount
    float WheelNotchMultiplier = 1.1f;    // the scale of one wheel notch away from the user

    float ScaleMultiplier() const { return _multiplier; }  // of this update; 1 when unchanged
    // m × ZoomSpeed when m > 1, −(1/m) × ZoomSpeed when m < 1, 0 when m = 1 (m = ScaleMultiplier).
    float ZoomAmount() const;

protected:
    void ProcessUpdate(const Frame& frame) override;
    void OnReset() override;

private:
    void ProcessTouches();
    void ProcessSynthetic(const Frame& frame);

    float _multiplier = 1.0f;
    float _startSpan = 0;     // finger distance when the second finger went down, pixels
    float _previousSpan = 0;
    bool _haveSpan = false;
    bool _synthetic = false;  // executing from the wheel or trackpad
};

}  // namespace tilvo::engine
