// Contact notifications for watched bodies: once a frame, after Update, routines and tweens have
// moved things (an AfterUpdate hook, so create it after the TweenManager), every enabled collider
// of a watched body is tested against every other enabled collider, and the listener hears which
// contacts began, go on and ended. Only watched bodies are tested, so a board of resting pieces
// costs nothing. One per scene; EngineRuntime owns it.
#pragma once

#include "engine/scene/Handle.h"

#include <vector>

namespace tilvo::engine {

class BoxCollider;
class ContactListener;
class GameObject;
class Scene;

class ContactSystem {
public:
    explicit ContactSystem(Scene& scene);  // registers the hook and Services
    ~ContactSystem();
    ContactSystem(const ContactSystem&) = delete;
    ContactSystem& operator=(const ContactSystem&) = delete;

    static ContactSystem* Current();  // the registered instance, or null

    // Reports the contacts of `body`'s own colliders to `listener`, which must Unwatch before it
    // dies. Watching again replaces the body and forgets its contacts, without exits.
    void Watch(GameObject& body, ContactListener& listener);
    void Unwatch(ContactListener& listener);  // no effect when absent; safe during a notification
    bool IsWatching(const ContactListener& listener) const;

    void Step();  // the hook: one physics step

private:
    struct Contact {
        Handle<BoxCollider> own;
        Handle<BoxCollider> other;
        bool trigger = false;  // either box is a trigger: entry is reported, nothing else
    };
    struct Watched {
        Handle<GameObject> body;
        ContactListener* listener = nullptr;
        std::vector<Contact> contacts;  // as of the last step
    };

    Scene* _scene;
    int _hookId = 0;
    std::vector<Watched> _watched;
};

}  // namespace tilvo::engine
