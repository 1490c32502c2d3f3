// A tween made of tweens and callbacks placed on one timeline. Children play when the
// sequence's time reaches them, in timeline order; their own delays, loops and callbacks
// count, and their start values are read when each one begins. A sequence's OnComplete runs
// after the last child's. Children belong to the sequence: the TweenManager no longer runs
// them on their own, and a child with infinite loops plays once (with a warning).
// A sequence without a target takes its first child's target, so it dies with that object and
// KillTarget finds it. Sequences ease their whole timeline; the default is Linear. Incremental
// loops play as Restart.
#pragma once

#include "engine/tween/Tween.h"

#include <functional>
#include <vector>

namespace tilvo::engine {

class Sequence : public Tween {
public:
    Sequence();

    Sequence& Append(TweenPtr tween);                                  // at the current end
    Sequence& AppendInterval(float seconds);                           // moves the end by `seconds`
    Sequence& AppendCallback(std::function<void()> callback);          // at the current end
    Sequence& Join(TweenPtr tween);                                    // with the previously placed child
    Sequence& Insert(float at, TweenPtr tween);                        // `at` seconds from the start
    Sequence& InsertCallback(float at, std::function<void()> callback);

    std::size_t ChildCount() const { return _entries.size(); }

protected:
    void Apply(float t, float eased, int cycle) override;
    void ApplyStart() override;
    void OnKilled() override;

private:
    struct Entry {
        double At;
        TweenPtr Child;                    // null for a callback
        std::function<void()> Callback;
        bool Fired = false;
    };

    bool Accept(const TweenPtr& tween);
    void Place(double at, TweenPtr tween, std::function<void()> callback);
    void DriveTo(double time);
    bool Stopped() const;

    std::vector<Entry> _entries;  // by start time, then by placement
    double _end = 0.0;
    double _lastStart = 0.0;
    double _time = 0.0;           // where the children were last driven to
    int _cycle = 0;
    bool _driven = false;
};

using SequencePtr = std::shared_ptr<Sequence>;

}  // namespace tilvo::engine
