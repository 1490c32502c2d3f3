/*
 * Recognises a tap by ruling out what is not one: a canceled touch, too much movement or too long
 * a hold. Timing starts with the first update that has a touch, and OnReset clears it for the next
 * attempt.
 */
#include "engine/gestures/TapGestureRecognizer.h"

#include "engine/gestures/DeviceInfo.h"

namespace tilvo::engine {

TapGestureRecognizer::TapGestureRecognizer() { ThresholdUnits = 0.1f; }

void TapGestureRecognizer::OnReset() { _pending = false; }

void TapGestureRecognizer::ProcessUpdate(const Frame& frame) {
    if (Tracked().empty()) return;
    if (!_pending) {
        _pending = true;
        _startTime = frame.time;
    }
    Vector2 startSum{0, 0};
    for (const TrackedTouch& t : Tracked()) {
        if (t.canceled || DeviceInfo::PixelsToUnits(glm::length(t.position - t.start)) > ThresholdUnits) {
            Fail();
            return;
        }
        startSum += t.start;
    }
    // Checked before the lift, so a late release fails.
    if (frame.time - _startTime > MaximumDurationSeconds) {
        Fail();
        return;
    }
    // The player aimed where the fingers went down.
    _focus = startSum / static_cast<float>(Tracked().size());
    if (CurrentTrackedTouches() == 0) TryEndDiscrete();
}

}  // namespace tilvo::engine
