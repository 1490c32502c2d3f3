/*
 * Tracks the touches of one gesture and moves it through its states, telling subscribers of the
 * changes made through SetAndNotify. Update refreshes the tracked touches, adopts new ones, hands
 * the frame to ProcessUpdate and then returns a finished gesture to Possible. TryBegin and
 * TryEndDiscrete ask the system for the other recognizers and fail this one if an excluded one is
 * running.
 */
#include "engine/gestures/GestureRecognizer.h"

#include "engine/gestures/GestureSystem.h"
#include "engine/scene/GameObject.h"

#include <algorithm>

namespace tilvo::engine {

GestureRecognizer::GestureRecognizer() = default;

GestureRecognizer::~GestureRecognizer() {
    if (_system) _system->Unregister(*this);
    // Partners hold raw pointers to this object, so each must drop its own before the object goes.
    for (GestureRecognizer* other : _simultaneous) std::erase(other->_simultaneous, this);
}

void GestureRecognizer::SetPlatformSpecificView(GameObject* view) {
    _view = view ? view->GetHandle() : Handle<GameObject>{};
    // Kept apart from the handle so that a destroyed view can be told from no view: without a view
    // every touch is accepted, with a destroyed one none is.
    _hasView = view != nullptr;
}

void GestureRecognizer::AllowSimultaneousExecution(GestureRecognizer& other) {
    // The link is always made on both sides, so checking one side is enough to prevent duplicates.
    if (&other == this || CanExecuteWith(other)) return;
    _simultaneous.push_back(&other);
    other._simultaneous.push_back(this);
}

void GestureRecognizer::DisallowSimultaneousExecution(GestureRecognizer& other) {
    std::erase(_simultaneous, &other);
    std::erase(other._simultaneous, this);
}

bool GestureRecognizer::CanExecuteWith(const GestureRecognizer& other) const {
    return &other == this || std::find(_simultaneous.begin(), _simultaneous.end(), &other) != _simultaneous.end();
}

int GestureRecognizer::AddStateUpdated(StateUpdatedHandler handler) {
    const int id = _nextSubscriberId++;
    _subscribers.push_back({id, std::move(handler)});
    return id;
}

void GestureRecognizer::RemoveStateUpdated(int id) {
    std::erase_if(_subscribers, [id](const Subscriber& s) { return s.id == id; });
}

int GestureRecognizer::CurrentTrackedTouches() const {
    return static_cast<int>(std::count_if(_tracked.begin(), _tracked.end(), [](const TrackedTouch& t) { return !t.ended; }));
}

void GestureRecognizer::Reset() {
    _tracked.clear();
    ReturnToPossible();
}

// Subscribers are not told of this change, and tracked touches stay; Reset drops those as well.
void GestureRecognizer::ReturnToPossible() {
    _state = State::Possible;
    _delta = {0, 0};
    _distance = {0, 0};
    _samples.clear();
    OnReset();
}

Vector2 GestureRecognizer::ActiveCentroid() const {
    // With no touches left the last focus stands, which also avoids dividing by zero.
    if (_tracked.empty()) return _focus;
    Vector2 sum{0, 0};
    for (const TrackedTouch& t : _tracked) sum += t.position;
    return sum / static_cast<float>(_tracked.size());
}

Vector2 GestureRecognizer::PersistingDelta() const {
    // Only touches already tracked before this update count, so a finger that joins or leaves
    // moves the focus without making the gesture jump.
    Vector2 sum{0, 0};
    int count = 0;
    for (const TrackedTouch& t : _tracked) {
        if (t.began) continue;
        sum += t.position - t.previous;
        ++count;
    }
    // Two persisting fingers, one moved by (10, 0) and one still, give (5, 0).
    return count > 0 ? sum / static_cast<float>(count) : Vector2(0, 0);
}

bool GestureRecognizer::AcceptsPoint(Vector2 screenPosition) const {
    if (!_hasView) return true;
    const GameObject* view = _view.Get();
    return view && _system && GestureSystem::IsWithin(_system->ObjectAt(screenPosition), view);
}

// Judges by the object the touch started on, whereas AcceptsPoint looks at what lies under the
// point now.
bool GestureRecognizer::AcceptsTouch(GestureSystem& system, const Touch& touch) const {
    if (!_hasView) return true;
    const GameObject* view = _view.Get();
    return view && GestureSystem::IsWithin(system.StartObject(touch), view);
}

bool GestureRecognizer::ExcludedIsRunning() const {
    if (!_system) return false;
    for (const GestureRecognizer* other : _system->Recognizers())
        if (!CanExecuteWith(*other) && (other->_state == State::Began || other->_state == State::Executing)) return true;
    return false;
}

void GestureRecognizer::FailPendingExcluded() {
    if (!_system) return;
    const std::vector<GestureRecognizer*> others = _system->Recognizers();  // a failure's subscriber may unregister
    // Each Fail runs subscribers, which may unregister this recognizer or a later one in the copy,
    // so both are checked again before the entry's state is read.
    for (GestureRecognizer* other : others)
        if (_system && _system->IsRegistered(*other) && !CanExecuteWith(*other) && other->_state == State::Possible &&
            other->CurrentTrackedTouches() > 0)
            other->Fail();
}

bool GestureRecognizer::TryBegin() {
    if (ExcludedIsRunning()) {
        Fail();
        return false;
    }
    // Waiting rivals fail before Began is announced, so subscribers to Began already see them
    // failed.
    FailPendingExcluded();
    SetAndNotify(State::Began);
    return true;
}

bool GestureRecognizer::TryEndDiscrete() {
    if (ExcludedIsRunning()) {
        Fail();
        return false;
    }
    SetAndNotify(State::Ended);
    return true;
}

void GestureRecognizer::Execute() { SetAndNotify(State::Executing); }
void GestureRecognizer::End() { SetAndNotify(State::Ended); }
void GestureRecognizer::Fail() { SetAndNotify(State::Failed); }

void GestureRecognizer::SetAndNotify(State state) {
    // Set before the handlers run, so they read the new state. The copy below also keeps a handler
    // alive while it removes itself; one added meanwhile waits for the next change.
    _state = state;
    // A subscriber may remove itself or others; those removed are not called afterwards.
    const std::vector<Subscriber> snapshot = _subscribers;
    for (const Subscriber& s : snapshot) {
        const bool live = std::any_of(_subscribers.begin(), _subscribers.end(), [&](const Subscriber& x) { return x.id == s.id; });
        if (live) s.handler(*this);
    }
}

void GestureRecognizer::AddVelocitySample(double time) {
    _samples.push_back({time, _distance});
    // Keep one sample at or before the window's start so the estimate spans the whole window.
    constexpr double Slack = 1e-6;
    while (_samples.size() >= 2 && _samples[1].time <= time - VelocityWindowSeconds + Slack) _samples.erase(_samples.begin());
}

void GestureRecognizer::ComputeVelocity() {
    // One sample, or samples all at the same time, would give a zero span to divide by.
    if (_samples.size() < 2 || _samples.back().time <= _samples.front().time) {
        _velocity = {0, 0};
        return;
    }
    const float span = static_cast<float>(_samples.back().time - _samples.front().time);
    _velocity = (_samples.back().distance - _samples.front().distance) / span;
}

void GestureRecognizer::Update(GestureSystem& system, std::span<const Touch> pointers, const Frame& frame) {
    // A touch that ended stays listed through that update, so its last movement still counts, and
    // leaves at the start of the next.
    std::erase_if(_tracked, [](const TrackedTouch& t) { return t.ended; });
    for (TrackedTouch& t : _tracked) {
        t.began = false;
        t.previous = t.position;
        const auto it = std::find_if(pointers.begin(), pointers.end(), [&](const Touch& p) { return p.fingerId == t.id; });
        if (it == pointers.end()) {  // vanished without an end (e.g. the mouse gave way to a finger)
            t.ended = t.canceled = true;
            continue;
        }
        t.position = it->position;
        t.ended = it->phase == TouchPhase::Ended || it->phase == TouchPhase::Canceled;
        t.canceled = it->phase == TouchPhase::Canceled;
    }
    for (const Touch& p : pointers) {
        // Only a touch in its Began phase can join, so a finger turned away at the limit is not
        // picked up later in its press. Ended touches free their place at once.
        if (p.phase != TouchPhase::Began || CurrentTrackedTouches() >= MaximumNumberOfTouchesToTrack) continue;
        const bool known = std::any_of(_tracked.begin(), _tracked.end(), [&](const TrackedTouch& t) { return t.id == p.fingerId; });
        if (known || !AcceptsTouch(system, p)) continue;
        _tracked.push_back({p.fingerId, p.position, p.position, p.position, true, false, false});
    }

    // A failed gesture ignores the rest of the press and becomes Possible only once every tracked
    // finger is up.
    if (_state == State::Failed) {
        if (CurrentTrackedTouches() == 0) ReturnToPossible();
        return;
    }
    ProcessUpdate(frame);
    // Ended does not outlast this update, even with fingers still down. An idle recognizer passes
    // here on every update, so OnReset must bear being called repeatedly.
    if (_state == State::Ended || (_state == State::Failed && CurrentTrackedTouches() == 0) ||
        (_state == State::Possible && CurrentTrackedTouches() == 0))
        ReturnToPossible();
}

}  // namespace tilvo::engine
