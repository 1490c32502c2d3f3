/*
 * Keeps one gesture open for as long as fingers that started on the interface are down. Each
 * update drops the captured ids that are no longer tracked, then captures new ones, and last
 * begins or ends the gesture according to what is left.
 */
#include "engine/ui/InterfaceTouchGuard.h"

#include "engine/events/EventSystem.h"

#include <algorithm>
#include <vector>

namespace tilvo::engine {

InterfaceTouchGuard::InterfaceTouchGuard() { MaximumNumberOfTouchesToTrack = 10; }

void InterfaceTouchGuard::OnReset() { _captured.clear(); }

bool InterfaceTouchGuard::IsOverInterface(Vector2 screenPosition) {
    const EventSystem* events = EventSystem::Current();
    if (!events) return false;
    std::vector<RaycastResult> results;
    events->RaycastAll(screenPosition, results);
    // Only the first hit counts, so an interface element beneath something else does not.
    return !results.empty() && results.front().module &&
           results.front().module->Priority() >= static_cast<int>(RaycasterPriority::Interface);
}

void InterfaceTouchGuard::ProcessUpdate(const Frame& frame) {
    std::erase_if(_captured, [this](int id) {
        return std::none_of(Tracked().begin(), Tracked().end(), [id](const TrackedTouch& t) { return t.id == id; });
    });
    // Judged once, by where the touch started: a finger sliding onto the interface later is not
    // captured.
    for (const TrackedTouch& t : Tracked())
        if (t.began && IsOverInterface(t.start)) _captured.insert(t.id);
    // A lifted touch is still tracked in the update of its lift, so the guard outlasts the tap
    // that would end in that update.
    const bool wheel = (frame.wheel != 0.0f || frame.pinch != 0.0f) && IsOverInterface(frame.mousePosition);
    const bool guard = !_captured.empty() || wheel;
    if (guard && GetState() == State::Possible) {
        TryBegin();
    } else if (!guard && GetState() == State::Began) {
        End();
    }
}

}  // namespace tilvo::engine
