// Base of every scene component. The scene alone calls the lifecycle methods (see Scene.h for
// the order); components never call each other's.
#pragma once

#include "engine/scene/Handle.h"
#include "engine/scene/Routine.h"

namespace tilvo::engine {

class GameObject;
class Scene;
class Transform;

class Component {
public:
    Component() = default;
    virtual ~Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    GameObject& GetGameObject() const { return *_gameObject; }
    Transform& GetTransform() const;
    Scene& GetScene() const;

    bool Enabled() const { return _enabled; }
    void SetEnabled(bool enabled);
    bool IsActiveAndEnabled() const { return _enabledState; }  // awake, enabled and active in hierarchy

    Handle<Component> GetHandle() const { return {const_cast<Component*>(this), _life}; }
    template <class T>
    Handle<T> GetHandleAs() const {
        return GetHandle().template As<T>();
    }

    // Starts a routine owned by this component: it runs to its first wait at once and dies with
    // the component or when the object goes inactive.
    RoutineHandle StartRoutine(Routine routine);
    void StopAllRoutines();

protected:
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationFocus(bool /*hasFocus*/) {}
    virtual void OnApplicationPause(bool /*paused*/) {}
    virtual void OnApplicationQuit() {}

private:
    friend class Scene;
    friend class GameObject;

    GameObject* _gameObject = nullptr;
    LifeToken _life = MakeLifeToken();
    bool _enabled = true;
    bool _awoken = false;
    bool _enabledState = false;
    bool _started = false;
    bool _destroyed = false;
};

}  // namespace tilvo::engine
