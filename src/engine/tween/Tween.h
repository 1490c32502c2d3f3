// One animation over time: a delay, then one or more cycles of `Duration()` seconds, each
// eased and applied to a value. Tweens are made by the entry points in Tweens.h, held as
// TweenPtr and advanced by the scene's TweenManager with the frame's time step.
//
//   Tweens::Scale(label.GetTransform(), 1.5f, 0.25f)->SetDelay(0.1f).OnComplete([this] { Hide(); });
//
// Rules every tween follows:
// - It starts counting on the first TweenManager update after the frame it was made in.
// - Start values are read when the delay ends, not when the tween is made.
// - With a target it stops quietly (no callbacks) once the target object or component is gone
//   or marked for destruction (itself or a parent), and TweenManager::KillTarget finds it.
//   Deactivating the target does not stop it unless SetKillWhenInactive is set.
// - OnComplete runs once, right after the end value is applied; infinite loops never complete
//   on their own.
#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Handle.h"
#include "engine/tween/Ease.h"

#include <functional>
#include <memory>

namespace tilvo::engine {

class Tween;
using TweenPtr = std::shared_ptr<Tween>;

class Tween {
public:
    virtual ~Tween() = default;
    Tween(const Tween&) = delete;
    Tween& operator=(const Tween&) = delete;

    Tween& SetEase(Ease ease);                                            // default OutQuad (sequences and shakes: Linear)
    Tween& SetDelay(float seconds);                                       // once, before the first cycle
    Tween& SetLoops(int loops, LoopType type = LoopType::Restart);        // cycles; -1 (any negative) = forever, 0 = 1
    Tween& OnComplete(std::function<void()> callback);                   // after the end value is applied
    Tween& OnUpdate(std::function<void()> callback);                     // after every application of a value
    Tween& SetTarget(Handle<GameObject> target);                          // kill-by-target key; stops when it dies
    Tween& SetTarget(Handle<Component> target);                           // key is its object; stops when either dies
    Tween& SetKillWhenInactive(bool kill = true);                         // also stops quietly once the target is inactive
    Tween& Pause();                                                       // keeps its place; updates skip it
    Tween& Play();                                                        // resumes after Pause

    void Kill(bool complete = false);  // stops; with `complete` first jumps to the end value and runs OnComplete
    void Complete() { Kill(true); }
    bool IsActive() const { return !_killed && !_complete; }             // not killed, not finished
    bool IsPlaying() const { return IsActive() && !_paused; }
    bool IsComplete() const { return _complete; }

    float Duration() const { return _duration; }                          // one cycle, without the delay
    float Delay() const { return _delay; }
    int Loops() const { return _loops; }                                  // -1 when infinite
    float FullDuration() const;                                           // delay + every cycle; -1 when infinite
    float Elapsed() const { return static_cast<float>(_position); }      // seconds played, delay included
    int CompletedLoops() const { return _completedLoops; }
    Ease GetEase() const { return _ease; }
    LoopType GetLoopType() const { return _loopType; }
    GameObject* Target() const { return _target.Get(); }                  // null when none or gone

protected:
    Tween(float duration, Ease ease);

    // Reads start values; called once, when the delay is over (or the tween is jumped past it).
    virtual void Begin() {}
    // Shows the state at `t` in [0, 1] of cycle `cycle` (Yoyo already folded in); `eased` is Evaluate(ease, t).
    virtual void Apply(float t, float eased, int cycle) = 0;
    // Puts the value back to its start (a restarting sequence rewinds its children this way).
    virtual void ApplyStart() { Apply(0.0f, 0.0f, 0); }
    // Told once when the tween stops for good without finishing (Kill, or its target died).
    virtual void OnKilled() {}
    void SetDuration(float seconds) { _duration = seconds; }
    static void Invoke(const std::function<void()>& callback);  // logs instead of letting an exception escape

private:
    friend class TweenManager;
    friend class Sequence;

    void Advance(float deltaTime);
    void Goto(double position, bool forceEnd = false);
    void JumpToEnd();
    void Rewind();
    void MarkKilled();
    bool TargetAlive() const;

    float _duration;
    float _delay = 0.0f;
    Ease _ease;
    int _loops = 1;
    LoopType _loopType = LoopType::Restart;
    std::function<void()> _onComplete;
    std::function<void()> _onUpdate;
    Handle<GameObject> _target;
    Handle<Component> _targetComponent;
    bool _hasTarget = false;
    bool _hasTargetComponent = false;
    bool _killWhenInactive = false;

    double _position = 0.0;
    int _completedLoops = 0;
    std::int64_t _bornFrame = 0;
    bool _begun = false;
    bool _complete = false;
    bool _killed = false;
    bool _paused = false;
    bool _nested = false;
    bool _busy = false;                 // inside Goto: a Kill(true) from a callback waits for it
    bool _completeAfterBusy = false;
};

}  // namespace tilvo::engine
