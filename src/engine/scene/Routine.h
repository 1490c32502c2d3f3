// Routines: C++20 coroutines that wait across frames, run by the scene on the main thread.
//
//   class Blinker : public Component {
//   public:
//       Handle<GameObject> target;  // another object: it may be destroyed during the wait
//   protected:
//       void Start() override { StartRoutine(Blink()); }
//   private:
//       Routine Blink() {
//           co_await WaitForSeconds{0.75f};  // game time
//           if (GameObject* o = target.Get()) o->SetActive(false);
//       }
//   };
//
// Waits: WaitForSeconds (game time), NextFrame, WaitUntil(condition), another routine's
// RoutineHandle, or any object with `bool IsDone() const` through WaitFor(op).
// Coroutine lambdas must not capture: their captures die before the routine resumes. A member
// routine may use `this`, since it ends with its component; other objects go through handles.
#pragma once

#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace tilvo::engine {

class Component;

struct WaitForSeconds {
    float Seconds;
};
struct NextFrame {};
struct WaitUntil {
    std::function<bool()> Condition;
};

struct RoutineState {
    bool Done = false;
};

// Observes a started routine: done when it finished or was stopped.
class RoutineHandle {
public:
    RoutineHandle() = default;
    explicit RoutineHandle(std::shared_ptr<RoutineState> state) : _state(std::move(state)) {}
    bool IsDone() const { return !_state || _state->Done; }

private:
    std::shared_ptr<RoutineState> _state;
};

template <class Operation>
WaitUntil WaitFor(std::shared_ptr<Operation> operation) {
    return WaitUntil{[operation] { return operation->IsDone(); }};
}

class Routine {
public:
    struct promise_type {
        std::function<bool()> ResumeWhen;  // the current wait; empty = ready

        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept;

        std::suspend_always await_transform(WaitForSeconds wait);
        std::suspend_always await_transform(NextFrame wait);
        std::suspend_always await_transform(WaitUntil wait);
        std::suspend_always await_transform(RoutineHandle handle);
    };

    Routine(Routine&& other) noexcept : _handle(other._handle) { other._handle = {}; }
    Routine& operator=(Routine&&) = delete;
    Routine(const Routine&) = delete;
    ~Routine() {
        if (_handle) _handle.destroy();
    }

    std::coroutine_handle<promise_type> Release() {
        auto h = _handle;
        _handle = {};
        return h;
    }

private:
    explicit Routine(std::coroutine_handle<promise_type> handle) : _handle(handle) {}
    std::coroutine_handle<promise_type> _handle;
};

// Owned by the scene; resumes every routine whose wait is over, once per frame.
class RoutineScheduler {
public:
    RoutineScheduler();
    ~RoutineScheduler();
    RoutineScheduler(const RoutineScheduler&) = delete;
    RoutineScheduler& operator=(const RoutineScheduler&) = delete;

    RoutineHandle Start(Routine routine, Component* owner);
    void Tick();
    void StopOwnedBy(const Component* owner);
    void Clear();
    std::size_t Count() const { return _entries.size(); }

private:
    struct Entry;
    bool Resume(Entry& entry);
    std::vector<std::unique_ptr<Entry>> _entries;
};

}  // namespace tilvo::engine
