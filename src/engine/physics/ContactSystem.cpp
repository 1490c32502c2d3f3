/*
 * Compares the collider pairs each watched body touches now with those kept from its previous
 * step, and turns the difference into listener calls. Step runs from a frame hook in two passes:
 * it first gathers pairs through Physics and queues events for all watched bodies, then delivers
 * the queue. The stored pairs are the only memory between steps, so they decide whether a contact
 * is new or continuing.
 */
#include "engine/physics/ContactSystem.h"

#include "engine/core/Services.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/ContactListener.h"
#include "engine/physics/Physics.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"

#include <algorithm>

namespace tilvo::engine {

ContactSystem::ContactSystem(Scene& scene) : _scene(&scene) {
    _hookId = scene.AddFrameHook(FramePhase::AfterUpdate, [this] { Step(); });
    Services::Set<ContactSystem>(this);
}

ContactSystem::~ContactSystem() {
    // The hook's lambda holds a raw this, so it must go before the object does; the scene
    // therefore has to outlive this system.
    _scene->RemoveFrameHook(_hookId);
    Services::Clear<ContactSystem>(this);
}

ContactSystem* ContactSystem::Current() { return Services::Get<ContactSystem>(); }

void ContactSystem::Watch(GameObject& body, ContactListener& listener) {
    Unwatch(listener);
    _watched.push_back({body.GetHandle(), &listener, {}});
}

void ContactSystem::Unwatch(ContactListener& listener) {
    std::erase_if(_watched, [&listener](const Watched& w) { return w.listener == &listener; });
}

bool ContactSystem::IsWatching(const ContactListener& listener) const {
    return std::any_of(_watched.begin(), _watched.end(), [&listener](const Watched& w) { return w.listener == &listener; });
}

void ContactSystem::Step() {
    enum class Kind { Enter, Stay, Exit, Trigger };
    struct Event {
        ContactListener* listener;
        Kind kind;
        Handle<BoxCollider> other;
    };
    // Every listener's contacts are settled before anyone hears of them, so a listener that
    // moves, destroys or unwatches in its notification cannot disturb this step's picture.
    std::vector<Event> events;
    for (Watched& watched : _watched) {
        std::vector<Contact> now;
        if (const GameObject* body = watched.body.Get()) {
            std::vector<BoxCollider*> touching;
            for (BoxCollider* own : Physics::Colliders()) {
                if (&own->GetGameObject() != body) continue;
                Physics::OverlapCollider(*own, touching);
                for (BoxCollider* other : touching)
                    if (&other->GetGameObject() != body)
                        now.push_back({own->GetHandleAs<BoxCollider>(), other->GetHandleAs<BoxCollider>(), own->isTrigger || other->isTrigger});
            }
        }
        // Contacts are matched per pair of colliders, not per body: two boxes of one body resting
        // on the same floor box give two separate contacts, each with its own Enter, Stay and
        // Exit.
        auto same = [](const Contact& a, const Contact& b) { return a.own.Get() == b.own.Get() && a.other.Get() == b.other.Get(); };
        for (const Contact& before : watched.contacts) {
            // Trigger contacts end silently, and a destroyed collider leaves a null handle that
            // could not be passed to the listener.
            if (!before.other || before.trigger) continue;
            if (std::none_of(now.begin(), now.end(), [&](const Contact& c) { return same(c, before); }))
                events.push_back({watched.listener, Kind::Exit, before.other});
        }
        for (const Contact& contact : now) {
            const bool continued =
                std::any_of(watched.contacts.begin(), watched.contacts.end(), [&](const Contact& c) { return c.own && same(c, contact); });
            if (contact.trigger) {
                if (!continued) events.push_back({watched.listener, Kind::Trigger, contact.other});
            } else {
                events.push_back({watched.listener, continued ? Kind::Stay : Kind::Enter, contact.other});
            }
        }
        // Replaced only after both comparisons above, which need the previous step's pairs.
        watched.contacts = std::move(now);
    }
    for (const Event& event : events) {
        BoxCollider* other = event.other.Get();
        // An earlier notification may have destroyed the collider or unwatched the listener.
        // IsWatching compares addresses only, so a listener that unwatched and died is not
        // dereferenced.
        if (!other || !IsWatching(*event.listener)) continue;
        switch (event.kind) {
            case Kind::Enter: event.listener->OnCollisionEnter(*other); break;
            case Kind::Stay: event.listener->OnCollisionStay(*other); break;
            case Kind::Exit: event.listener->OnCollisionExit(*other); break;
            case Kind::Trigger: event.listener->OnTriggerEnter(*other); break;
        }
    }
}

}  // namespace tilvo::engine
