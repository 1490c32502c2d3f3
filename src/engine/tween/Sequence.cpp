/*
 * Plays tweens and callbacks along one timeline by acting as a tween itself. Placing an entry
 * keeps the list sorted by start time and stretches the end, which becomes the duration the base
 * class counts with. While playing, the base hands Apply an eased fraction, DriveTo turns it into
 * a time on the timeline, and each child is sent to its own local position. Entries can be added
 * until the first step begins.
 */
#include "engine/tween/Sequence.h"

#include "engine/core/Log.h"

#include <algorithm>

namespace tilvo::engine {

namespace {
// The time comes from a float fraction, so it can land a hair short of a callback's start; this
// slack still counts it as reached.
constexpr double TimeEpsilon = 1e-5;
}

Sequence::Sequence() : Tween(0.0f, Ease::Linear) {}

bool Sequence::Accept(const TweenPtr& tween) {
    if (!tween) {
        Log::WarningText("Sequence: ignoring an empty tween");
        return false;
    }
    if (tween.get() == this || tween->_nested) {
        Log::WarningText("Sequence: a tween can belong to one sequence only; ignoring it");
        return false;
    }
    // DriveTo holds a reference into the list while a callback runs, and an insertion then could
    // move the entries from under it.
    if (_begun) {
        Log::WarningText("Sequence: children must be added before the sequence starts; ignoring it");
        return false;
    }
    // An endless child reports a full duration of -1, which would not extend the end and would
    // give the clamp in DriveTo an upper bound below zero.
    if (tween->_loops < 0) {
        Log::WarningText("Sequence: a child with infinite loops plays once");
        tween->_loops = 1;
    }
    tween->_nested = true;  // the manager drops it at its next sweep
    if (!_hasTarget && tween->_hasTarget) {
        _target = tween->_target;
        _hasTarget = true;
        _targetComponent = tween->_targetComponent;
        _hasTargetComponent = tween->_hasTargetComponent;
    }
    return true;
}

// The length is read here, so a child's delay and loops must be set before it is placed. Equal
// start times keep their placement order, because upper_bound inserts after them. Appending a 1 s
// tween and joining a 2 s one puts both at 0 and the end at 2, where the next Append starts.
void Sequence::Place(double at, TweenPtr tween, std::function<void()> callback) {
    const double length = tween ? static_cast<double>(tween->FullDuration()) : 0.0;
    const auto position = std::upper_bound(_entries.begin(), _entries.end(), at,
                                           [](double time, const Entry& e) { return time < e.At; });
    _entries.insert(position, Entry{at, std::move(tween), std::move(callback)});
    _lastStart = at;
    _end = std::max(_end, at + length);
    SetDuration(static_cast<float>(_end));
}

Sequence& Sequence::Append(TweenPtr tween) {
    if (Accept(tween)) Place(_end, std::move(tween), {});
    return *this;
}

Sequence& Sequence::AppendInterval(float seconds) {
    if (_begun) {
        Log::WarningText("Sequence: children must be added before the sequence starts; ignoring it");
        return *this;
    }
    // The last start stays as it was, so a Join after an interval lines up with the entry before
    // the gap.
    _end += std::max(0.0f, seconds);
    SetDuration(static_cast<float>(_end));
    return *this;
}

Sequence& Sequence::AppendCallback(std::function<void()> callback) { return InsertCallback(static_cast<float>(_end), std::move(callback)); }

Sequence& Sequence::Join(TweenPtr tween) {
    if (Accept(tween)) Place(_lastStart, std::move(tween), {});
    return *this;
}

Sequence& Sequence::Insert(float at, TweenPtr tween) {
    if (Accept(tween)) Place(std::max(0.0f, at), std::move(tween), {});
    return *this;
}

Sequence& Sequence::InsertCallback(float at, std::function<void()> callback) {
    if (_begun) {
        Log::WarningText("Sequence: children must be added before the sequence starts; ignoring it");
        return *this;
    }
    Place(std::max(0.0f, at), nullptr, std::move(callback));
    return *this;
}

// A completing kill still waiting for the current step outweighs a plain kill that follows it, so
// the walk through the entries goes on.
bool Sequence::Stopped() const { return _killed && !_completeAfterBusy; }

void Sequence::Apply(float, float eased, int cycle) {
    // With two Restart cycles of 1 s, a step from 0.9 to 1.1 drives to 1.0, rewinds, then drives
    // to 0.1. Yoyo skips the rewind because its next cycle starts where the last one ended.
    if (_driven && cycle != _cycle) {
        // Finish the cycle that was playing (its remaining callbacks run), then start the next.
        const bool wasBackward = GetLoopType() == LoopType::Yoyo && _cycle % 2 == 1;
        DriveTo(wasBackward ? 0.0 : _end);
        if (GetLoopType() != LoopType::Yoyo && !Stopped()) ApplyStart();
    }
    _cycle = cycle;
    _driven = true;
    if (!Stopped()) DriveTo(static_cast<double>(eased) * _end);
}

void Sequence::ApplyStart() {
    // Last child first, so the earliest child's start value wins where children share a property.
    for (auto it = _entries.rbegin(); it != _entries.rend(); ++it) {
        it->Fired = false;
        if (it->Child) it->Child->Rewind();
    }
    _time = 0.0;
}

void Sequence::OnKilled() {
    // The children die with it; only a sequence ever runs them.
    for (Entry& entry : _entries)
        if (entry.Child) entry.Child->MarkKilled();
}

// Moving back visits the latest entry first, so the earliest child has the last word on a shared
// property. A callback fires on reaching its start and is armed again once the time is before it,
// so Yoyo's way back does not fire it.
void Sequence::DriveTo(double time) {
    const bool forward = time >= _time;
    _time = time;
    auto drive = [this, time](Entry& entry) {
        if (!entry.Child) {
            if (time + TimeEpsilon >= entry.At) {
                if (!entry.Fired) {
                    entry.Fired = true;
                    Invoke(entry.Callback);
                }
            } else {
                entry.Fired = false;
            }
            return;
        }
        Tween& child = *entry.Child;
        if (child._killed) return;
        const double local = std::clamp(time - entry.At, 0.0, static_cast<double>(child.FullDuration()));
        // A child at position 0 that has not begun must still pass once its start is reached, or a
        // zero-length child would never begin.
        if (local == child._position && (child._begun || time < entry.At)) return;  // nothing changes for it
        child.Goto(local);
    };
    // Stop as soon as a callback kills the sequence.
    if (forward) {
        for (std::size_t i = 0; i < _entries.size() && !Stopped(); ++i) drive(_entries[i]);
    } else {
        for (std::size_t i = _entries.size(); i-- > 0 && !Stopped();) drive(_entries[i]);
    }
}

}  // namespace tilvo::engine
