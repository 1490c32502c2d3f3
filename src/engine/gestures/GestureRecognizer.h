// Base of the touch-gesture recognisers (tap, pan, scale). A recogniser is registered with the
// scene's GestureSystem, which feeds it the frame's pointers (fingers, or the mouse as one
// finger) in its BeforeUpdate hook; subscribers hear about it through StateUpdated.
//
// States:
//   continuous (pan, scale): Possible → Began → Executing (every update that moves) → Ended
//   discrete (tap):          Possible → Ended
//   any → Failed; a failed recogniser ignores its touches until every one of them is lifted.
// Every change and every executing update calls the StateUpdated subscribers; Ended and Failed
// then return to Possible by themselves, without a call.
//
// Units: positions, deltas and distances in pixels (origin bottom-left, y up); velocities in
// pixels per second; thresholds in units (inches, see DeviceInfo).
//
// Working together: recognisers exclude each other unless AllowSimultaneousExecution paired
// them. A recogniser fails instead of beginning (or, discrete, ending) while one it excludes is
// Began or Executing; and when a continuous recogniser begins, the excluded ones that are
// still waiting with touches fail (a drag that begins fails a pending tap).
#pragma once

#include "engine/input/Touch.h"
#include "engine/scene/Handle.h"
#include "engine/scene/MathTypes.h"

#include <functional>
#include <span>
#include <string_view>
#include <vector>

namespace tilvo::engine {

class GameObject;
class GestureSystem;

class GestureRecognizer {
public:
    enum class State { Possible, Began, Executing, Ended, Failed };
    using StateUpdatedHandler = std::function<void(GestureRecognizer& gesture)>;

    GestureRecognizer();
    virtual ~GestureRecognizer();  // leaves its gesture system and every pairing
    GestureRecognizer(const GestureRecognizer&) = delete;
    GestureRecognizer& operator=(const GestureRecognizer&) = delete;

    // ---- Settings ----
    float ThresholdUnits = 0.1f;            // movement (units) before it begins, or for a tap, the most allowed
    int MaximumNumberOfTouchesToTrack = 1;  // touches beyond this are ignored

    // Only touches that start on `view` or one of its children (the first event-system hit at
    // the touch-down point) are tracked; null (the default) accepts touches anywhere.
    void SetPlatformSpecificView(GameObject* view);

    void AllowSimultaneousExecution(GestureRecognizer& other);     // both ways
    void DisallowSimultaneousExecution(GestureRecognizer& other);  // both ways
    bool CanExecuteWith(const GestureRecognizer& other) const;

    // ---- Notifications ----
    int AddStateUpdated(StateUpdatedHandler handler);  // an id for RemoveStateUpdated; never destroy the recogniser from its own notification
    void RemoveStateUpdated(int id);                   // safe from inside a notification

    // ---- Current values ----
    State GetState() const { return _state; }
    float FocusX() const { return _focus.x; }        // centre of the tracked touches, pixels
    float FocusY() const { return _focus.y; }
    float DeltaX() const { return _delta.x; }        // focus movement in this update, pixels
    float DeltaY() const { return _delta.y; }
    float DistanceX() const { return _distance.x; }  // focus movement since the first touch went down
    float DistanceY() const { return _distance.y; }
    float VelocityX() const { return _velocity.x; }  // pixels per second over the last VelocityWindowSeconds
    float VelocityY() const { return _velocity.y; }
    int CurrentTrackedTouches() const;               // tracked touches still down in this update

    void Reset();  // back to Possible, forgetting every touch (no notification)

    static constexpr float VelocityWindowSeconds = 0.1f;

protected:
    struct TrackedTouch {
        int id = 0;
        Vector2 start{0, 0};     // where it went down
        Vector2 previous{0, 0};  // at the previous update
        Vector2 position{0, 0};
        bool began = false;  // went down in this update
        bool ended = false;  // lifted or canceled in this update (dropped before the next)
        bool canceled = false;
    };
    struct Frame {
        double time = 0;            // game seconds
        Vector2 mousePosition{0, 0};
        float wheel = 0;            // notches this frame
        float pinch = 0;            // trackpad magnify this frame
    };

    virtual void ProcessUpdate(const Frame& frame) = 0;  // after the touches are refreshed
    virtual void OnReset() {}                             // forget gesture-specific progress

    const std::vector<TrackedTouch>& Tracked() const { return _tracked; }
    Vector2 ActiveCentroid() const;     // of the tracked touches' positions (ended ones included)
    Vector2 PersistingDelta() const;    // mean movement this update of touches tracked before it
    bool AcceptsPoint(Vector2 screenPosition) const;  // the view restriction, for non-touch input

    bool TryBegin();       // Began and notify, or Failed when an excluded recogniser runs
    bool TryEndDiscrete(); // Ended and notify, or Failed likewise
    void Execute();        // Executing and notify
    void End();            // Ended and notify (continuous)
    void Fail();           // Failed and notify
    void AddVelocitySample(double time);  // samples the distance so far
    void ComputeVelocity();               // from the samples of the last VelocityWindowSeconds

    Vector2 _focus{0, 0};
    Vector2 _delta{0, 0};
    Vector2 _distance{0, 0};
    Vector2 _velocity{0, 0};

private:
    friend class GestureSystem;
    void Update(GestureSystem& system, std::span<const Touch> pointers, const Frame& frame);  // once per frame
    bool ExcludedIsRunning() const;
    void FailPendingExcluded();
    bool AcceptsTouch(GestureSystem& system, const Touch& touch) const;
    void ReturnToPossible();
    void SetAndNotify(State state);

    State _state = State::Possible;
    std::vector<TrackedTouch> _tracked;
    Handle<GameObject> _view;
    bool _hasView = false;  // a view was set (it may since have been destroyed: then nothing is accepted)
    std::vector<GestureRecognizer*> _simultaneous;
    GestureSystem* _system = nullptr;
    struct Subscriber {
        int id;
        StateUpdatedHandler handler;
    };
    std::vector<Subscriber> _subscribers;
    int _nextSubscriberId = 1;
    struct VelocitySample {
        double time;
        Vector2 distance;
    };
    std::vector<VelocitySample> _samples;
};

}  // namespace tilvo::engine
