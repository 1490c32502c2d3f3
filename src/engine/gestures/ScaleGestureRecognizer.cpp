/*
 * Turns finger pinches and wheel or trackpad zoom into one kind of gesture with a scale factor per
 * update. ProcessUpdate picks the path: wheel input counts only while no touch is tracked, and
 * _synthetic keeps a zoom begun that way on its path until it has ended.
 */
#include "engine/gestures/ScaleGestureRecognizer.h"

#include "engine/gestures/DeviceInfo.h"

#include <algorithm>
#include <cmath>

namespace tilvo::engine {

ScaleGestureRecognizer::ScaleGestureRecognizer() {
    ThresholdUnits = 0.15f;
    MaximumNumberOfTouchesToTrack = 2;
}

float ScaleGestureRecognizer::ZoomAmount() const {
    if (_multiplier > 1.0f) return _multiplier * ZoomSpeed;
    // With ZoomSpeed 3, a multiplier of 0.5 gives -6 and 2 gives 6.
    if (_multiplier < 1.0f && _multiplier > 0.0f) return -(1.0f / _multiplier) * ZoomSpeed;
    return 0.0f;
}

void ScaleGestureRecognizer::OnReset() {
    _multiplier = 1.0f;
    _haveSpan = false;
    _synthetic = false;
}

void ScaleGestureRecognizer::ProcessUpdate(const Frame& frame) {
    if (_synthetic || (Tracked().empty() && (frame.wheel != 0.0f || frame.pinch != 0.0f))) {
        ProcessSynthetic(frame);
        return;
    }
    ProcessTouches();
}

void ScaleGestureRecognizer::ProcessSynthetic(const Frame& frame) {
    const bool input = Tracked().empty() && (frame.wheel != 0.0f || frame.pinch != 0.0f);
    if (_synthetic && !input) {  // the wheel rested (or a finger came down): the zoom is over
        _multiplier = 1.0f;
        End();
        return;
    }
    float m = 1.0f;
    // Notches compound: two give 1.1 × 1.1 = 1.21, and one the other way about 0.91.
    if (frame.wheel != 0.0f) m *= std::pow(WheelNotchMultiplier, frame.wheel);
    // The floor keeps the scale positive when the magnify is -1 or lower.
    if (frame.pinch != 0.0f) m *= std::max(0.01f, 1.0f + frame.pinch);
    _focus = frame.mousePosition;
    if (!_synthetic) {
        // A refusal leaves Failed, which Update clears in the same frame as no touch is down, so
        // the next wheel frame can try again.
        if (!AcceptsPoint(frame.mousePosition) || !TryBegin()) return;
        _synthetic = true;
    }
    _multiplier = m;
    Execute();
}

void ScaleGestureRecognizer::ProcessTouches() {
    const TrackedTouch* first = nullptr;
    const TrackedTouch* second = nullptr;
    for (const TrackedTouch& t : Tracked()) {
        if (t.ended) continue;
        if (!first) first = &t;
        else if (!second) second = &t;
    }
    const bool running = GetState() == State::Began || GetState() == State::Executing;
    if (!second) {  // fewer than two fingers: a running pinch is over, a waiting one starts again
        if (running) {
            _multiplier = 1.0f;
            End();
        }
        // The next pair of fingers must measure its own starting span.
        _haveSpan = false;
        return;
    }
    const float span = glm::length(first->position - second->position);
    _focus = (first->position + second->position) * 0.5f;
    if (!_haveSpan) {
        _haveSpan = true;
        _startSpan = _previousSpan = span;
        return;
    }
    if (!running) {
        if (DeviceInfo::PixelsToUnits(std::abs(span - _startSpan)) <= ThresholdUnits || !TryBegin()) return;
        // Fingers going from 200 to 260 pixels apart report 1.3 at once; later updates compare
        // with the previous span.
        _multiplier = _startSpan > 0.0f ? span / _startSpan : 1.0f;  // the change so far is not lost
        _previousSpan = span;
        Execute();
        return;
    }
    _multiplier = _previousSpan > 0.0f ? span / _previousSpan : 1.0f;
    _previousSpan = span;
    // An unchanged span notifies nobody, but the gesture keeps running.
    if (_multiplier != 1.0f) Execute();
}

}  // namespace tilvo::engine
