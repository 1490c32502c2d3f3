// A node of the scene tree: name, tag, activation, children it owns and components it owns.
#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/Handle.h"
#include "engine/scene/Transform.h"

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace tilvo::engine {

class Scene;

// Owns its components and children through unique_ptr, so erasing an object from its parent's list
// frees the whole subtree. The list that holds it is the parent's, or the scene's root list when
// it has no parent.
class GameObject {
public:
    GameObject(Scene& scene, std::string name);
    ~GameObject();
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    const std::string& Name() const { return _name; }
    void SetName(std::string name) { _name = std::move(name); }
    const std::string& Tag() const { return _tag; }
    void SetTag(std::string tag) { _tag = std::move(tag); }
    bool CompareTag(std::string_view tag) const { return _tag == tag; }

    bool ActiveSelf() const { return _activeSelf; }
    bool ActiveInHierarchy() const;
    void SetActive(bool active);
    bool IsDestroyed() const { return _pendingDestroy; }  // marked; gone at the end of the frame

    Transform& GetTransform() { return _transform; }
    const Transform& GetTransform() const { return _transform; }
    Scene& GetScene() const { return *_scene; }
    Handle<GameObject> GetHandle() { return {this, _life}; }

    GameObject* Parent() const { return _parent; }
    std::size_t ChildCount() const { return _children.size(); }
    // Throws std::out_of_range for a bad index.
    GameObject& Child(std::size_t index) const { return *_children.at(index); }
    GameObject* FindChild(std::string_view name) const;  // a direct child by name
    GameObject* Find(std::string_view path) const;       // "DialogPanel/Header/Title", relative to this object

    // Outside a construction block, Awake and OnEnable can run before this returns, so values set
    // on the returned reference come too late for them. Inside a block they wait for its end.
    template <class T, class... Args>
    T& AddComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>);
        auto component = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *component;
        Attach(std::move(component));
        return ref;
    }
    // Returns the first match in the order of adding. T may be a base class, since the test is a
    // dynamic_cast, and components already destroyed but still in the list are skipped.
    template <class T>
    T* GetComponent() const {
        for (const auto& c : _components)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->_destroyed) return t;
        return nullptr;
    }
    // Searches depth first, this object before its children, so a match deep under the first child
    // wins over one directly on the second.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (includeInactive || ActiveInHierarchy())
            if (auto* own = GetComponent<T>()) return own;
        for (const auto& child : _children)
            if (auto* found = child->GetComponentInChildren<T>(includeInactive)) return found;
        return nullptr;
    }
    // Appends to the list without clearing it, and takes every match on an object rather than the
    // first.
    template <class T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
        if (includeInactive || ActiveInHierarchy())
            for (const auto& c : _components)
                if (auto* t = dynamic_cast<T*>(c.get()); t && !c->_destroyed) out.push_back(t);
        for (const auto& child : _children) child->GetComponentsInChildren(out, includeInactive);
    }
    const std::vector<std::unique_ptr<Component>>& Components() const { return _components; }

private:
    friend class Scene;
    friend class Transform;

    void Attach(std::unique_ptr<Component> component);
    void Reparent(GameObject* newParent);
    void MoveToLastSibling();

    Scene* _scene;
    std::string _name;
    std::string _tag = "Untagged";
    bool _activeSelf = true;
    // Set as soon as destruction is requested, while the object still exists and handles to it
    // still resolve.
    bool _pendingDestroy = false;
    // Not owning; null for a root object.
    GameObject* _parent = nullptr;
    Transform _transform;
    // Handles watch this token, which expires when the object is freed, not when it is marked for
    // destruction.
    LifeToken _life = MakeLifeToken();
    std::vector<std::unique_ptr<Component>> _components;
    std::vector<std::unique_ptr<GameObject>> _children;
};

}  // namespace tilvo::engine
