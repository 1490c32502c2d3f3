/*
 * Keeps the object tree and a flat list of awoken components in step, and drives both through each
 * frame. Creating objects, adding components and changing activity all lead to Refresh, which
 * compares the state a component should have with the one it has and fires callbacks for the
 * difference. Frame walks the flat list for Start, Update and LateUpdate. Destroy only marks and
 * queues; the teardown comes late in the frame.
 */
#include "engine/scene/Scene.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"

#include <algorithm>
#include <cassert>

namespace tilvo::engine {

namespace {
Scene*& ActiveScene() {
    static Scene* scene = nullptr;
    return scene;
}
}  // namespace

Scene::Scene() {
    Time::Reset();
    // A scene built while another is active does not displace it; that takes MakeActive.
    if (!ActiveScene()) ActiveScene() = this;
}

Scene::~Scene() {
    Shutdown();
    // Cleared after Shutdown, so OnDisable and OnDestroy can still reach the scene through
    // Active().
    if (ActiveScene() == this) ActiveScene() = nullptr;
}

Scene* Scene::Active() { return ActiveScene(); }
void Scene::MakeActive() { ActiveScene() = this; }

GameObject& Scene::CreateObject(std::string name, Transform* parent) {
    auto object = std::make_unique<GameObject>(*this, std::move(name));
    GameObject& ref = *object;
    if (parent) {
        GameObject& parentObject = parent->GetGameObject();
        ref._parent = &parentObject;
        parentObject._children.push_back(std::move(object));
    } else {
        _roots.push_back(std::move(object));
    }
    // A handle, since the template may destroy the object again before the scope ends.
    if (_constructionDepth > 0) _constructed.push_back(ref.GetHandle());
    return ref;
}

GameObject& Scene::Instantiate(const Template& objectTemplate, Transform* parent) {
    BeginConstruction();
    GameObject& root = objectTemplate(*this, parent);
    EndConstruction();
    return root;
}

void Scene::BeginConstruction() { ++_constructionDepth; }

void Scene::EndConstruction() {
    assert(_constructionDepth > 0 && "EndConstruction without BeginConstruction");
    // Only the outermost scope wakes anything. A nested Instantiate raises the depth to 2 and
    // brings it back to 1, so the outer template can still set fields before Awake.
    if (--_constructionDepth > 0) return;
    // Creation order is parent-first, so Awake runs parents before children.
    auto constructed = std::move(_constructed);
    _constructed.clear();
    // An object is listed at creation and again for each component added, but a repeated Refresh
    // fires nothing while the state is unchanged. The inner loop uses an index because Awake may
    // add components.
    for (auto& handle : constructed)
        if (GameObject* object = handle.Get())
            for (std::size_t i = 0; i < object->_components.size(); ++i) Refresh(*object->_components[i]);
}

void Scene::OnComponentAdded(Component& component) {
    if (_constructionDepth > 0) {
        _constructed.push_back(component.GetGameObject().GetHandle());
        return;
    }
    Refresh(component);
}

void Scene::OnActivationChanged(GameObject& object) {
    if (_constructionDepth > 0) return;
    RefreshTree(object);
}

void Scene::OnComponentEnabledChanged(Component& component) {
    if (_constructionDepth > 0) return;
    Refresh(component);
}

void Scene::Refresh(Component& c) {
    if (c._destroyed) return;
    const bool active = c._gameObject->ActiveInHierarchy() && !c._gameObject->_pendingDestroy;
    if (active && !c._awoken) {
        // Set before the call, so a Refresh triggered from inside Awake cannot run Awake twice.
        c._awoken = true;
        _live.push_back(&c);
        c.Awake();
        if (c._destroyed) return;
    }
    // Evaluated after Awake, so a component that disables itself there gets no OnEnable. A pending
    // destroy is not considered here: an enabled component stays enabled until its teardown.
    const bool shouldBeEnabled = c._awoken && c._enabled && c._gameObject->ActiveInHierarchy();
    if (shouldBeEnabled && !c._enabledState) {
        c._enabledState = true;
        c.OnEnable();
    } else if (!shouldBeEnabled && c._enabledState) {
        c._enabledState = false;
        c.OnDisable();
    }
}

void Scene::RefreshTree(GameObject& object) {
    for (std::size_t i = 0; i < object._components.size(); ++i) Refresh(*object._components[i]);
    for (std::size_t i = 0; i < object._children.size(); ++i) RefreshTree(*object._children[i]);
}

// Walks by index because callbacks may grow the list or null its slots. With 5 entries at the
// start, one awoken midway lands in slot 6 and is not visited. The second bound covers a callback
// that empties the list through Shutdown.
template <class F>
void Scene::ForEachLiveComponent(F&& f) {
    // Components awoken during the loop wait for the next frame.
    const std::size_t count = _live.size();
    for (std::size_t i = 0; i < count && i < _live.size(); ++i) {
        Component* c = _live[i];
        if (c && !c->_destroyed && c->_enabledState) f(*c);
    }
}

void Scene::StartPending() {
    ForEachLiveComponent([](Component& c) {
        // A component that is disabled when its turn comes keeps its flag unset and gets Start in
        // a later frame.
        if (!c._started) {
            c._started = true;
            c.Start();
        }
    });
}

void Scene::Frame(float deltaTime) {
    assert(!_inFrame && "Scene::Frame called from inside a frame");
    _inFrame = true;
    Time::BeginFrame(deltaTime);
    for (std::size_t i = 0; i < _hooks.size(); ++i)
        if (_hooks[i].Phase == FramePhase::BeforeUpdate) _hooks[i].Run();
    StartPending();
    // Components awoken or enabled too late for StartPending have no Start yet, so Update and
    // LateUpdate pass over them this frame.
    ForEachLiveComponent([](Component& c) {
        if (c._started) c.Update();
    });
    _routines.Tick();
    for (std::size_t i = 0; i < _hooks.size(); ++i)
        if (_hooks[i].Phase == FramePhase::AfterUpdate) _hooks[i].Run();
    ForEachLiveComponent([](Component& c) {
        if (c._started) c.LateUpdate();
    });
    FlushDestroyed();
    while (!_atFrameEnd.empty()) {
        // Moved out first because a call may defer another. _inFrame is still true, so that one is
        // queued and the outer loop picks it up; a call that always defers itself again would
        // never let the frame end.
        auto calls = std::move(_atFrameEnd);
        _atFrameEnd.clear();
        for (auto& call : calls) call();
    }
    _inFrame = false;
}

void Scene::AtFrameEnd(std::function<void()> call) {
    if (!_inFrame) {
        call();
        return;
    }
    _atFrameEnd.push_back(std::move(call));
}

// Unlike Update, this does not check _started, so it can arrive before a component's Start.
void Scene::SendApplicationFocus(bool hasFocus) {
    ForEachLiveComponent([hasFocus](Component& c) { c.OnApplicationFocus(hasFocus); });
}

void Scene::SendApplicationPause(bool paused) {
    ForEachLiveComponent([paused](Component& c) { c.OnApplicationPause(paused); });
}

void Scene::SendApplicationQuit() {
    ForEachLiveComponent([](Component& c) { c.OnApplicationQuit(); });
}

void Scene::Destroy(GameObject& object) {
    // Queues an object once however often it is destroyed. If its parent is torn down first, its
    // handle is null by the time the flush reaches it.
    if (object._pendingDestroy) return;
    object._pendingDestroy = true;
    _pendingDestroy.push_back(object.GetHandle());
}

void Scene::DestroyImmediate(GameObject& object) {
    object._pendingDestroy = true;
    DestroyTree(object);
    auto& siblings = object._parent ? object._parent->_children : _roots;
    // Erasing the owning pointer frees the object and its children, so the caller's reference
    // dangles from here on.
    std::erase_if(siblings, [&](const std::unique_ptr<GameObject>& o) { return o.get() == &object; });
    // _live keeps null slots until the end of the frame so that a running loop keeps its indices.
}

// Runs the teardown callbacks, children before their parent's own components, and frees nothing
// itself.
void Scene::DestroyTree(GameObject& object) {
    object._pendingDestroy = true;
    for (std::size_t i = 0; i < object._children.size(); ++i) DestroyTree(*object._children[i]);
    for (auto& c : object._components) {
        if (c->_destroyed) continue;
        if (c->_enabledState) {
            c->_enabledState = false;
            c->OnDisable();
        }
        // After OnDisable, so that a routine started there is stopped too.
        _routines.StopOwnedBy(c.get());
        // A component that never awoke, such as one on an object that was never active, gets no
        // OnDestroy.
        if (c->_awoken) c->OnDestroy();
        c->_destroyed = true;
        std::replace(_live.begin(), _live.end(), c.get(), static_cast<Component*>(nullptr));
    }
}

void Scene::FlushDestroyed() {
    // OnDestroy may destroy more objects; keep going until nothing is pending.
    while (!_pendingDestroy.empty()) {
        auto pending = std::move(_pendingDestroy);
        _pendingDestroy.clear();
        for (auto& handle : pending)
            if (GameObject* object = handle.Get()) DestroyImmediate(*object);
    }
    // Runs between the frame's component loops, so closing the gaps shifts no index in use.
    std::erase(_live, nullptr);
}

void Scene::Shutdown() {
    _routines.Clear();
    while (!_roots.empty()) DestroyImmediate(*_roots.back());
    _live.clear();
    _pendingDestroy.clear();
}

int Scene::AddFrameHook(FramePhase phase, std::function<void()> hook) {
    // Ids start at 1 and are not reused, so removing 0 or an old id does nothing.
    const int id = _nextHookId++;
    _hooks.push_back({id, phase, std::move(hook)});
    return id;
}

void Scene::RemoveFrameHook(int id) {
    std::erase_if(_hooks, [id](const Hook& h) { return h.Id == id; });
}

GameObject* Scene::FindObject(std::string_view path) const {
    const auto slash = path.find('/');
    const std::string_view first = path.substr(0, slash);
    for (const auto& root : _roots) {
        if (root->Name() != first) continue;
        if (slash == std::string_view::npos) return root.get();
        // For "A/B/C", a root named "A" is asked for "B/C". If it has no such child, the search
        // goes on to the next root of that name.
        if (GameObject* found = root->Find(path.substr(slash + 1))) return found;
    }
    return nullptr;
}

void Scene::ForEachObject(const std::function<void(GameObject&)>& visit) const {
    std::function<void(GameObject&)> walk = [&](GameObject& o) {
        visit(o);
        for (std::size_t i = 0; i < o._children.size(); ++i) walk(*o._children[i]);
    };
    for (std::size_t i = 0; i < _roots.size(); ++i) walk(*_roots[i]);
}

}  // namespace tilvo::engine
