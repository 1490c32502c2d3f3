/*
 * Runs coroutines in steps across frames. Each co_await stores a condition in the promise and
 * suspends; Tick tests that condition and resumes the coroutine once it holds. An entry is
 * finished when its coroutine ends, when its owner is gone or inactive, or when it is stopped, and
 * its shared state then tells the handles. Finished entries stay in the list until the end of a
 * Tick.
 */
#include "engine/scene/Routine.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"

#include <exception>

namespace tilvo::engine {

namespace {
// Frame steps are floats summed into a double; allow for their rounding.
constexpr double WaitEpsilon = 1e-5;
}  // namespace

// An exception ends only its own routine. The coroutine goes on to its final suspend, so handles
// report it as done, just like a normal return.
void Routine::promise_type::unhandled_exception() noexcept {
    try {
        std::rethrow_exception(std::current_exception());
    } catch (const std::exception& e) {
        Log::Error("Routine failed: {0}", e.what());
    } catch (...) {
        Log::ErrorText("Routine failed with an unknown error");
    }
}

std::suspend_always Routine::promise_type::await_transform(WaitForSeconds wait) {
    // A wait of 0.5 seconds begun at game time 2.0 is over from 2.49999, so a rounded-down sum
    // does not cost an extra frame.
    const double deadline = Time::GameTime() + wait.Seconds - WaitEpsilon;
    ResumeWhen = [deadline] { return Time::GameTime() >= deadline; };
    return {};
}

std::suspend_always Routine::promise_type::await_transform(NextFrame) {
    // Awaited in frame 7, this holds from frame 8 on, so a routine cannot resume twice in one
    // frame through it.
    const auto frame = Time::FrameCount();
    ResumeWhen = [frame] { return Time::FrameCount() > frame; };
    return {};
}

std::suspend_always Routine::promise_type::await_transform(WaitUntil wait) {
    ResumeWhen = std::move(wait.Condition);
    return {};
}

std::suspend_always Routine::promise_type::await_transform(RoutineHandle handle) {
    ResumeWhen = [handle] { return handle.IsDone(); };
    return {};
}

struct RoutineScheduler::Entry {
    std::coroutine_handle<Routine::promise_type> Coroutine;
    Handle<Component> Owner;
    // Kept beside the handle to tell a routine started without an owner, where this is null, from
    // one whose owner has died.
    const Component* OwnerAddress;
    std::shared_ptr<RoutineState> State;
    bool Running = false;

    // Destroying the coroutine also destroys its locals. Setting Done releases routines that wait
    // on this one's handle.
    void Finish() {
        if (Coroutine) Coroutine.destroy();
        Coroutine = {};
        State->Done = true;
    }
};

RoutineScheduler::RoutineScheduler() = default;
RoutineScheduler::~RoutineScheduler() { Clear(); }

RoutineHandle RoutineScheduler::Start(Routine routine, Component* owner) {
    auto entry = std::make_unique<Entry>();
    entry->Coroutine = routine.Release();
    entry->Owner = owner ? owner->GetHandle() : Handle<Component>();
    entry->OwnerAddress = owner;
    entry->State = std::make_shared<RoutineState>();
    RoutineHandle handle(entry->State);
    if (!entry->Coroutine) {
        entry->State->Done = true;
        return handle;
    }
    // Entries live on the heap, so this reference survives the list growing when the routine
    // starts others.
    Entry& ref = *entry;
    _entries.push_back(std::move(entry));
    // Runs to its first wait now, as the caller expects side effects before it returns.
    if (!Resume(ref)) {
        // The entry is not erased here, because Start may have been called from inside Tick's
        // loop.
        ref.Finish();
    }
    return handle;
}

bool RoutineScheduler::Resume(Entry& entry) {
    // Marks the coroutine as executing, since destroying it before it suspends is undefined
    // behaviour. Tick, StopOwnedBy and Clear do not finish an entry with this flag set.
    entry.Running = true;
    entry.Coroutine.promise().ResumeWhen = nullptr;
    entry.Coroutine.resume();
    entry.Running = false;
    return entry.Coroutine && !entry.Coroutine.done();
}

void RoutineScheduler::Tick() {
    // Index loop: routines started while others resume are appended and checked this frame too.
    for (std::size_t i = 0; i < _entries.size(); ++i) {
        Entry& entry = *_entries[i];
        if (!entry.Coroutine || entry.Running) continue;
        if (entry.OwnerAddress) {
            Component* owner = entry.Owner.Get();
            // Checked before the wait, so a routine of an inactive object ends even if its
            // condition never holds. Disabling only the component does not stop it.
            if (!owner || !owner->GetGameObject().ActiveInHierarchy()) {
                entry.Finish();
                continue;
            }
        }
        auto& wait = entry.Coroutine.promise().ResumeWhen;
        if (wait && !wait()) continue;
        if (!Resume(*_entries[i])) _entries[i]->Finish();
    }
    std::erase_if(_entries, [](const std::unique_ptr<Entry>& e) { return !e->Coroutine && !e->Running; });
}

void RoutineScheduler::StopOwnedBy(const Component* owner) {
    for (auto& entry : _entries)
        if (entry->OwnerAddress == owner && entry->Coroutine && !entry->Running) entry->Finish();
}

void RoutineScheduler::Clear() {
    for (auto& entry : _entries)
        if (entry->Coroutine && !entry->Running) entry->Finish();
    _entries.clear();
}

}  // namespace tilvo::engine
