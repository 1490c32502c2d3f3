/*
 * Keeps a priority-sorted list of raycasters and merges their hits into one ranked list.
 * Constructing an instance makes it the current one, replacing any earlier one, and destroying it
 * unregisters it only if it is still current. The list holds plain pointers it does not own, so a
 * raycaster has to be removed before it dies.
 */
#include "engine/events/EventSystem.h"

#include "engine/core/Services.h"

#include <algorithm>

namespace tilvo::engine {

EventSystem::EventSystem() { Services::Set<EventSystem>(this); }
EventSystem::~EventSystem() { Services::Clear<EventSystem>(this); }

EventSystem* EventSystem::Current() { return Services::Get<EventSystem>(); }

void EventSystem::AddRaycaster(IRaycaster& raycaster) {
    if (std::find(_raycasters.begin(), _raycasters.end(), &raycaster) != _raycasters.end()) return;
    // After every raycaster of the same or a higher priority: equal ones keep their order of arrival.
    const auto at = std::find_if(_raycasters.begin(), _raycasters.end(),
                                 [&](const IRaycaster* r) { return r->Priority() < raycaster.Priority(); });
    // With priorities 100 and 0 present, a new 100 goes between them.
    _raycasters.insert(at, &raycaster);
}

void EventSystem::RemoveRaycaster(IRaycaster& raycaster) { std::erase(_raycasters, &raycaster); }

void EventSystem::RaycastAll(const Vector2& screenPosition, std::vector<RaycastResult>& results) const {
    results.clear();
    std::vector<int> priorities;
    for (IRaycaster* raycaster : _raycasters) {
        // Hits from here on belong to this raycaster; earlier ones are already stamped.
        const std::size_t first = results.size();
        raycaster->Raycast(screenPosition, results);
        for (std::size_t i = first; i < results.size(); ++i) {
            results[i].module = raycaster;
            results[i].screenPosition = screenPosition;
        }
        // Fills only the new slots, so priorities stays parallel to results.
        priorities.resize(results.size(), raycaster->Priority());
    }
    std::vector<std::size_t> order(results.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Indices are sorted instead of the hits, since the priorities live in a separate array. Full
    // ties keep the order in which they were gathered.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (priorities[a] != priorities[b]) return priorities[a] > priorities[b];
        if (results[a].sortingOrder != results[b].sortingOrder) return results[a].sortingOrder > results[b].sortingOrder;
        return results[a].distance < results[b].distance;
    });
    std::vector<RaycastResult> sorted;
    sorted.reserve(results.size());
    for (const std::size_t i : order) sorted.push_back(std::move(results[i]));
    results = std::move(sorted);
    for (std::size_t i = 0; i < results.size(); ++i) results[i].index = static_cast<int>(i);
}

}  // namespace tilvo::engine
