// The scene's gesture dispatcher: in its BeforeUpdate hook it hands the frame's pointers
// (Input::Pointers — fingers, or the mouse as one finger) and wheel/magnify to every registered
// recogniser, in registration order. One per scene; create it after Input so Input's hook
// has already built the frame's state.
#pragma once

#include "engine/input/Touch.h"
#include "engine/scene/Handle.h"
#include "engine/scene/MathTypes.h"

#include <unordered_map>
#include <vector>

namespace tilvo::engine {

class GameObject;
class GestureRecognizer;
class Input;
class Scene;

class GestureSystem {
public:
    GestureSystem(Scene& scene, Input& input);  // registers the hook and Services; both outlive it
    ~GestureSystem();                           // unregisters every recogniser
    GestureSystem(const GestureSystem&) = delete;
    GestureSystem& operator=(const GestureSystem&) = delete;

    static GestureSystem* Current();  // the registered instance, or null

    void Register(GestureRecognizer& recognizer);    // once; it must unregister (or die) before the system
    void Unregister(GestureRecognizer& recognizer);  // no effect when absent; safe during a notification
    bool IsRegistered(const GestureRecognizer& recognizer) const;
    const std::vector<GestureRecognizer*>& Recognizers() const { return _recognizers; }

    void Update();  // the hook: one gesture update

    // The first event-system hit at a screen point (null when nothing or no EventSystem).
    GameObject* ObjectAt(Vector2 screenPosition);
    // The object under the touch where it went down this frame; asked once per touch.
    GameObject* StartObject(const Touch& touch);
    // True when `object` is `view` or below it.
    static bool IsWithin(const GameObject* object, const GameObject* view);

private:
    Scene* _scene;
    Input* _input;
    int _hookId = 0;
    std::vector<GestureRecognizer*> _recognizers;
    bool _warnedNoEventSystem = false;
    std::unordered_map<int, Handle<GameObject>> _startObjects;  // this frame's new touches; null = nothing there
};

}  // namespace tilvo::engine
