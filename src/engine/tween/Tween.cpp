/*
 * Turns a position in seconds into a delay, a cycle and a fraction of that cycle, then shows the
 * value and runs the callbacks. Advance, the jump to the end and a parent sequence all move the
 * tween through Goto, which holds the rules for starting, finishing and dying targets. Callbacks
 * may kill the tween they belong to, so Goto marks itself busy and settles a completing kill after
 * the step.
 */
#include "engine/tween/Tween.h"

#include "engine/core/Log.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>

namespace tilvo::engine {

namespace {
// Frame steps are floats summed into a double; a tween that is this close to its end is at it.
constexpr double EndEpsilon = 1e-5;
}  // namespace

Tween::Tween(float duration, Ease ease) : _duration(std::max(0.0f, duration)), _ease(ease) {}

Tween& Tween::SetEase(Ease ease) {
    _ease = ease;
    return *this;
}

Tween& Tween::SetDelay(float seconds) {
    _delay = std::max(0.0f, seconds);
    return *this;
}

Tween& Tween::SetLoops(int loops, LoopType type) {
    _loops = loops < 0 ? -1 : std::max(1, loops);
    _loopType = type;
    return *this;
}

Tween& Tween::OnComplete(std::function<void()> callback) {
    _onComplete = std::move(callback);
    return *this;
}

Tween& Tween::OnUpdate(std::function<void()> callback) {
    _onUpdate = std::move(callback);
    return *this;
}

Tween& Tween::SetTarget(Handle<GameObject> target) {
    _target = std::move(target);
    _hasTarget = true;
    return *this;
}

Tween& Tween::SetTarget(Handle<Component> target) {
    // If the component is already gone, the target stays empty but counts as set, so TargetAlive
    // fails and the first step stops the tween.
    if (Component* component = target.Get()) {
        _target = component->GetGameObject().GetHandle();
    } else {
        _target = {};
    }
    _hasTarget = true;
    _targetComponent = std::move(target);
    _hasTargetComponent = true;
    return *this;
}

Tween& Tween::SetKillWhenInactive(bool kill) {
    _killWhenInactive = kill;
    return *this;
}

Tween& Tween::Pause() {
    _paused = true;
    return *this;
}

Tween& Tween::Play() {
    _paused = false;
    return *this;
}

float Tween::FullDuration() const { return _loops < 0 ? -1.0f : _delay + _duration * static_cast<float>(_loops); }

void Tween::Kill(bool complete) {
    if (_killed) return;
    if (complete && !_complete) {
        if (_busy) {  // a callback of this very tween: finish once the current step is done
            _completeAfterBusy = true;
            return;
        }
        JumpToEnd();
    }
    MarkKilled();
}

void Tween::MarkKilled() {
    if (_killed) return;
    // Set before OnKilled so that a kill arriving from inside it returns at once.
    _killed = true;
    if (!_complete) OnKilled();
}

void Tween::Invoke(const std::function<void()>& callback) {
    if (!callback) return;
    // An exception leaving here would skip the line in Goto that clears _busy, and a later
    // completing kill would be put off instead of carried out.
    try {
        callback();
    } catch (const std::exception& e) {
        Log::Error("Tween callback failed: {0}", e.what());
    } catch (...) {
        Log::ErrorText("Tween callback failed with an unknown error");
    }
}

bool Tween::TargetAlive() const {
    if (_hasTarget) {
        const GameObject* object = _target.Get();
        if (!object) return false;
        // Destroy marks only the object it is given; its children go at the end of the frame too.
        for (const GameObject* o = object; o; o = o->Parent())
            if (o->IsDestroyed()) return false;
        if (_killWhenInactive && !object->ActiveInHierarchy()) return false;
    }
    return !_hasTargetComponent || _targetComponent;
}

void Tween::Advance(float deltaTime) {
    if (!IsActive() || _paused) return;
    Goto(_position + static_cast<double>(deltaTime));
}

void Tween::JumpToEnd() {
    if (_loops < 0) {
        Goto(_position, true);  // the end of the cycle it is in
    } else {
        Goto(static_cast<double>(_delay) + static_cast<double>(_duration) * _loops);
    }
}

// The tween stays begun, so a replay uses the start values read the first time. One that has not
// begun has no start value to put back.
void Tween::Rewind() {
    if (_begun) ApplyStart();
    _position = 0.0;
    _completedLoops = 0;
    _complete = false;
}

// A finished tween is accepted here, unlike in Advance, because a sequence must be able to move
// its children back from their end.
void Tween::Goto(double position, bool forceEnd) {
    if (_killed) return;
    if (!TargetAlive()) {
        MarkKilled();  // its object is gone: stop without touching it or running callbacks
        return;
    }
    const bool infinite = _loops < 0;
    const double cycleLength = _duration;
    const double span = infinite ? std::numeric_limits<double>::infinity() : cycleLength * _loops;
    _position = std::clamp(position, 0.0, static_cast<double>(_delay) + span);

    const double played = _position - _delay;
    if (played < -EndEpsilon && !forceEnd) {
        if (_begun) ApplyStart();  // a sequence moved back before this tween's delay ended
        _complete = false;
        _completedLoops = 0;
        return;
    }

    int cycle = 0;
    float t = 1.0f;
    bool atEnd = forceEnd;
    // Takes the end as t = 1 of the last cycle; two cycles of 0.5 s at 1.0 would otherwise come
    // out as a third cycle at t = 0. A finite tween of zero length also lands here, which keeps it
    // from the division below.
    if (!infinite && played >= span - EndEpsilon) {
        cycle = _loops - 1;
        atEnd = true;
    } else if (cycleLength > 0.0) {
        // The played time is negative when an endless tween is completed during its delay; it then
        // shows the end of its first cycle. Normally, a delay of 0.2, cycles of 0.5 and position
        // 0.95 give 0.75 played, cycle 1, t = 0.5.
        const double q = std::max(0.0, played);
        cycle = static_cast<int>(std::floor(q / cycleLength));
        t = static_cast<float>((q - cycle * cycleLength) / cycleLength);
        if (forceEnd) t = 1.0f;
    }
    _completedLoops = atEnd ? (infinite ? cycle + 1 : _loops) : cycle;
    // Odd Yoyo cycles run t backwards before easing, so they retrace the same curve, and two
    // cycles end on the start value.
    const float shaped = (_loopType == LoopType::Yoyo && cycle % 2 == 1) ? 1.0f - t : t;

    _busy = true;
    if (!_begun) {
        _begun = true;
        Begin();
    }
    Apply(shaped, Evaluate(_ease, shaped), cycle);
    // Apply can itself kill the tween, as when a sequence's callback does; a plain kill then
    // silences the remaining callbacks.
    if (!_killed || _completeAfterBusy) Invoke(_onUpdate);
    if (atEnd && !_complete && (!_killed || _completeAfterBusy)) {
        // Set before the callback, so a completing kill from inside OnComplete does not run it
        // again.
        _complete = true;
        Invoke(_onComplete);
    } else if (!atEnd) {
        // Moved back from its end, the tween can complete again, as a sequence's next cycle needs.
        _complete = false;
    }
    _busy = false;

    // The request is cleared first so the nested Goto does not settle it again, and the killed
    // mark is lifted because Goto refuses killed tweens. If this step already reached the end, the
    // jump is skipped.
    if (_completeAfterBusy) {
        _completeAfterBusy = false;
        _killed = false;
        if (!_complete) JumpToEnd();
        MarkKilled();
    }
}

}  // namespace tilvo::engine
