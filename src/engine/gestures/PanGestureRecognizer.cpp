#include "engine/gestures/PanGestureRecognizer.h"

#include "engine/gestures/DeviceInfo.h"

namespace tilvo::engine {

PanGestureRecognizer::PanGestureRecognizer() { ThresholdUnits = 0.05f; }

void PanGestureRecognizer::ProcessUpdate(const Frame& frame) {
    if (Tracked().empty()) return;
    _delta = PersistingDelta();
    _focus = ActiveCentroid();
    const bool moved = _delta != Vector2(0, 0);
    const bool lifted = CurrentTrackedTouches() == 0;

    if (GetState() == State::Possible) {
        _distance += _delta;
        AddVelocitySample(frame.time);
        if (lifted || DeviceInfo::PixelsToUnits(glm::length(_distance)) <= ThresholdUnits) return;
        if (!TryBegin()) return;
        _delta = _distance;  // the movement below the threshold is not lost
        ComputeVelocity();
        Execute();
        return;
    }

    // A finger lifted where it last moved keeps the velocity of its last moves, so only an
    // update with movement (or a finger still down) adds a sample.
    if (moved || !lifted) {
        _distance += _delta;
        AddVelocitySample(frame.time);
        ComputeVelocity();
    }
    if (moved) Execute();
    if (lifted) End();
}

}  // namespace tilvo::engine
