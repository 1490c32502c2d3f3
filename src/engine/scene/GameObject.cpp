/*
 * Keeps the object tree consistent while it changes, and holds the Component methods that need the
 * full GameObject and Scene types. Each change to activation, parentage or a component's enabled
 * flag is stored first and then reported to the scene, which decides which lifecycle callbacks
 * follow. Those callbacks can run before the changing call returns.
 */
#include "engine/scene/GameObject.h"

#include "engine/scene/Scene.h"

#include <algorithm>

namespace tilvo::engine {

GameObject::GameObject(Scene& scene, std::string name) : _scene(&scene), _name(std::move(name)), _transform(*this) {}

GameObject::~GameObject() = default;

// An object counts as active only if it and every ancestor are switched on, so one inactive parent
// hides its whole subtree.
bool GameObject::ActiveInHierarchy() const {
    for (const GameObject* o = this; o; o = o->_parent)
        if (!o->_activeSelf) return false;
    return true;
}

void GameObject::SetActive(bool active) {
    if (_activeSelf == active) return;
    _activeSelf = active;
    _scene->OnActivationChanged(*this);
}

GameObject* GameObject::FindChild(std::string_view name) const {
    for (const auto& child : _children)
        if (child->_name == name) return child.get();
    return nullptr;
}

// Takes one name per pass: "Header/Title" finds the child Header, leaves "Title", then finds that
// and leaves an empty path. An empty path returns this object. Where siblings share a name, only
// the first is followed.
GameObject* GameObject::Find(std::string_view path) const {
    const GameObject* current = this;
    while (current && !path.empty()) {
        const auto slash = path.find('/');
        current = current->FindChild(path.substr(0, slash));
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    }
    return const_cast<GameObject*>(current);
}

void GameObject::Attach(std::unique_ptr<Component> component) {
    Component& ref = *component;
    // Set before the scene is told, because Awake may run inside OnComponentAdded and use
    // GetGameObject.
    ref._gameObject = this;
    _components.push_back(std::move(component));
    _scene->OnComponentAdded(ref);
}

void GameObject::Reparent(GameObject* newParent) {
    if (newParent == _parent) return;
    for (GameObject* p = newParent; p; p = p->_parent)
        if (p == this) return;  // would make a cycle
    auto& from = _parent ? _parent->_children : _scene->RootList();
    auto it = std::find_if(from.begin(), from.end(), [&](const std::unique_ptr<GameObject>& o) { return o.get() == this; });
    if (it == from.end()) return;
    // Ownership is taken out of the old list before the erase, which would otherwise delete this
    // object.
    std::unique_ptr<GameObject> self = std::move(*it);
    from.erase(it);
    _parent = newParent;
    (newParent ? newParent->_children : _scene->RootList()).push_back(std::move(self));
    // The new ancestors may be active where the old ones were not, or the reverse, so the
    // subtree's components are refreshed.
    _scene->OnActivationChanged(*this);
}

void GameObject::MoveToLastSibling() {
    auto& siblings = _parent ? _parent->_children : _scene->RootList();
    auto it = std::find_if(siblings.begin(), siblings.end(), [&](const std::unique_ptr<GameObject>& o) { return o.get() == this; });
    // A rotation moves the owners only: every object stays where it is in memory.
    if (it != siblings.end()) std::rotate(it, it + 1, siblings.end());
}

Transform& Component::GetTransform() const { return _gameObject->GetTransform(); }

Scene& Component::GetScene() const { return _gameObject->GetScene(); }

void Component::SetEnabled(bool enabled) {
    if (_enabled == enabled) return;
    _enabled = enabled;
    // A component that is not attached yet just keeps the flag; the scene reads it once Attach
    // reports the component.
    if (_gameObject) _gameObject->GetScene().OnComponentEnabledChanged(*this);
}

RoutineHandle Component::StartRoutine(Routine routine) { return GetScene().Routines().Start(std::move(routine), this); }

void Component::StopAllRoutines() { GetScene().Routines().StopOwnedBy(this); }

}  // namespace tilvo::engine
