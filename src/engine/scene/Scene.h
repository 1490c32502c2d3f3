// The scene: owns the object tree and is the only place that runs the component lifecycle.
//
// Lifecycle of a component:
//   Awake      once, when its object is first active in the hierarchy (after construction ends)
//   OnEnable   each time it becomes enabled and active in the hierarchy (right after Awake the first time)
//   Start      once, at the beginning of the first frame in which it is enabled
//   Update     every frame while enabled
//   LateUpdate every frame, after every Update, routine and frame hook of that frame
//   OnDisable  when it stops being enabled or active, and before OnDestroy
//   OnDestroy  once, when its object is destroyed (at the end of the frame of the Destroy call)
// Plus OnApplicationFocus / OnApplicationPause / OnApplicationQuit, sent to every enabled component.
//
// A frame (Frame(dt)):
//   1. time advances by dt
//   2. BeforeUpdate hooks (input, web request completions, gestures)
//   3. Start of components not started yet
//   4. Update
//   5. routines resume
//   6. AfterUpdate hooks (tweens)
//   7. LateUpdate
//   8. destroyed objects are removed (repeated while destruction destroys more)
//   9. calls deferred to the frame's end (AtFrameEnd), including any they defer in turn
#pragma once

#include "engine/scene/GameObject.h"
#include "engine/scene/Routine.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tilvo::engine {

enum class FramePhase { BeforeUpdate, AfterUpdate };

class Scene {
public:
    Scene();
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // An empty object, live at once; under `parent` or at the root.
    GameObject& CreateObject(std::string name, Transform* parent = nullptr);

    // Builds an object tree with a template function (what an editor's prefab was). The
    // lifecycle of everything it creates waits until the template returns, so fields the
    // template sets are in place before Awake.
    using Template = std::function<GameObject&(Scene&, Transform* parent)>;
    GameObject& Instantiate(const Template& objectTemplate, Transform* parent = nullptr);

    // Begins/ends a construction scope explicitly (Instantiate uses one).
    void BeginConstruction();
    void EndConstruction();

    void Destroy(GameObject& object);  // deferred to the end of the frame
    void DestroyImmediate(GameObject& object);

    void Frame(float deltaTime);
    void SendApplicationFocus(bool hasFocus);
    void SendApplicationPause(bool paused);
    void SendApplicationQuit();
    void Shutdown();  // destroys every object (OnDisable, OnDestroy), as at app end

    int AddFrameHook(FramePhase phase, std::function<void()> hook);
    void RemoveFrameHook(int id);
    // Inside a frame: runs `call` once, last in this frame; outside one: at once.
    void AtFrameEnd(std::function<void()> call);

    RoutineScheduler& Routines() { return _routines; }
    bool InFrame() const { return _inFrame; }

    std::size_t RootCount() const { return _roots.size(); }
    GameObject& Root(std::size_t index) const { return *_roots.at(index); }
    GameObject* FindObject(std::string_view path) const;  // "Root/Child/Grandchild" from the roots

    template <class T>
    T* FindObjectOfType(bool includeInactive = false) const {
        for (const auto& root : _roots)
            if (auto* found = root->GetComponentInChildren<T>(includeInactive)) return found;
        return nullptr;
    }
    template <class T>
    std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
        std::vector<T*> out;
        for (const auto& root : _roots) root->GetComponentsInChildren(out, includeInactive);
        return out;
    }
    void ForEachObject(const std::function<void(GameObject&)>& visit) const;

    // Called by GameObject and Component; not for game code.
    void OnComponentAdded(Component& component);
    void OnActivationChanged(GameObject& object);
    void OnComponentEnabledChanged(Component& component);
    std::vector<std::unique_ptr<GameObject>>& RootList() { return _roots; }

    // The scene that plain classes reach (there is one game scene at a time).
    static Scene* Active();
    void MakeActive();

private:
    void Refresh(Component& component);
    void RefreshTree(GameObject& object);
    void StartPending();
    void FlushDestroyed();
    void DestroyTree(GameObject& object);
    template <class F>
    void ForEachLiveComponent(F&& f);

    std::vector<std::unique_ptr<GameObject>> _roots;
    std::vector<Component*> _live;  // awoken components in awake order
    std::vector<Handle<GameObject>> _pendingDestroy;
    std::vector<Handle<GameObject>> _constructed;
    int _constructionDepth = 0;
    bool _inFrame = false;
    RoutineScheduler _routines;
    struct Hook {
        int Id;
        FramePhase Phase;
        std::function<void()> Run;
    };
    std::vector<Hook> _hooks;
    int _nextHookId = 1;
    std::vector<std::function<void()>> _atFrameEnd;
};

}  // namespace tilvo::engine
