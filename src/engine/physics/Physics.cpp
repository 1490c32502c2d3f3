/*
 * Keeps one process-wide list of enabled colliders and answers ray and overlap queries by testing
 * each of them in turn. BoxCollider adds and removes itself as it is enabled and disabled; the
 * list holds plain pointers and owns nothing.
 */
#include "engine/physics/Physics.h"

#include "engine/physics/BoxCollider.h"

#include <algorithm>

namespace tilvo::engine {

namespace {
// The static inside the function is built on first use, so the list exists whenever the first
// collider registers.
std::vector<BoxCollider*>& Registered() {
    static std::vector<BoxCollider*> colliders;
    return colliders;
}
}  // namespace

const std::vector<BoxCollider*>& Physics::Colliders() { return Registered(); }

void Physics::AddCollider(BoxCollider& collider) {
    auto& all = Registered();
    // A second entry would make RaycastAll report the same box twice.
    if (std::find(all.begin(), all.end(), &collider) == all.end()) all.push_back(&collider);
}

void Physics::RemoveCollider(BoxCollider& collider) { std::erase(Registered(), &collider); }

bool Physics::Raycast(const Ray& ray, float maxDistance, RaycastHit& hit) {
    bool found = false;
    RaycastHit candidate;
    for (const BoxCollider* collider : Colliders()) {
        if (!collider->Raycast(ray, maxDistance, candidate)) continue;
        // The strict comparison keeps the earlier enabled collider on a tie: distances 5, 3, 3
        // yield the second. On a miss, hit is left untouched.
        if (!found || candidate.distance < hit.distance) hit = candidate;
        found = true;
    }
    return found;
}

int Physics::RaycastAll(const Ray& ray, float maxDistance, std::vector<RaycastHit>& hits) {
    hits.clear();
    RaycastHit candidate;
    for (const BoxCollider* collider : Colliders())
        if (collider->Raycast(ray, maxDistance, candidate)) hits.push_back(candidate);
    // A stable sort leaves equally distant hits in enable order, matching the tie rule of Raycast.
    std::stable_sort(hits.begin(), hits.end(), [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
    return static_cast<int>(hits.size());
}

int Physics::OverlapCollider(const BoxCollider& collider, std::vector<BoxCollider*>& touching) {
    touching.clear();
    for (BoxCollider* other : Colliders())
        if (other != &collider && collider.Overlaps(*other)) touching.push_back(other);
    return static_cast<int>(touching.size());
}

}  // namespace tilvo::engine
