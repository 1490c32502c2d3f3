/*
 * Feeds the registered recognisers once a frame and finds the object under a touch. The
 * BeforeUpdate hook runs Update, which builds one Frame from Time and Input and passes it with the
 * pointers to each recogniser; one restricted to a view calls back into StartObject, whose cache
 * lets several share a raycast. Register and Unregister keep _recognizers and each recogniser's
 * _system pointer in step.
 */
#include "engine/gestures/GestureSystem.h"

#include "engine/core/Log.h"
#include "engine/core/Services.h"
#include "engine/core/Time.h"
#include "engine/events/EventSystem.h"
#include "engine/gestures/GestureRecognizer.h"
#include "engine/input/Input.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"

#include <algorithm>

namespace tilvo::engine {

GestureSystem::GestureSystem(Scene& scene, Input& input) : _scene(&scene), _input(&input) {
    // The callback captures this, so the destructor has to remove the hook.
    _hookId = scene.AddFrameHook(FramePhase::BeforeUpdate, [this] { Update(); });
    Services::Set<GestureSystem>(this);
}

GestureSystem::~GestureSystem() {
    _scene->RemoveFrameHook(_hookId);
    Services::Clear<GestureSystem>(this);
    // Recognisers may outlive the system; a null pointer keeps their destructors from calling into
    // it.
    for (GestureRecognizer* r : _recognizers) r->_system = nullptr;
}

GestureSystem* GestureSystem::Current() { return Services::Get<GestureSystem>(); }

void GestureSystem::Register(GestureRecognizer& recognizer) {
    if (IsRegistered(recognizer)) return;
    // A recogniser belongs to one system at a time; leaving the old one also resets it.
    if (recognizer._system) recognizer._system->Unregister(recognizer);
    _recognizers.push_back(&recognizer);
    recognizer._system = this;
}

void GestureSystem::Unregister(GestureRecognizer& recognizer) {
    if (!IsRegistered(recognizer)) return;
    std::erase(_recognizers, &recognizer);
    recognizer._system = nullptr;
    recognizer.Reset();  // a gesture cut off mid-way must not resume with stale touches
}

bool GestureSystem::IsRegistered(const GestureRecognizer& recognizer) const {
    return std::find(_recognizers.begin(), _recognizers.end(), &recognizer) != _recognizers.end();
}

void GestureSystem::Update() {
    // Answers hold for one frame, so a later touch with the same finger id is looked up afresh.
    _startObjects.clear();
    GestureRecognizer::Frame frame;
    frame.time = Time::GameTime();
    frame.mousePosition = _input->MousePosition();
    frame.wheel = _input->MouseScrollDelta();
    frame.pinch = _input->PinchDelta();
    const std::span<const Touch> pointers = _input->Pointers();
    // Subscribers may register or unregister recognisers; walk a copy and skip the departed.
    const std::vector<GestureRecognizer*> snapshot = _recognizers;
    for (GestureRecognizer* r : snapshot)
        if (IsRegistered(*r)) r->Update(*this, pointers, frame);
}

GameObject* GestureSystem::ObjectAt(Vector2 screenPosition) {
    const EventSystem* events = EventSystem::Current();
    if (!events) {
        if (!_warnedNoEventSystem) Log::WarningText("GESTURES no EventSystem: gestures restricted to an object refuse every touch");
        _warnedNoEventSystem = true;
        return nullptr;
    }
    std::vector<RaycastResult> results;
    events->RaycastAll(screenPosition, results);
    // Hits whose handle no longer yields an object are passed over.
    for (const RaycastResult& result : results)
        if (GameObject* object = result.gameObject.Get()) return object;
    return nullptr;
}

GameObject* GestureSystem::StartObject(const Touch& touch) {
    const auto it = _startObjects.find(touch.fingerId);
    if (it != _startObjects.end()) return it->second.Get();
    GameObject* object = ObjectAt(touch.position);
    // A miss is stored too, as an empty handle, so empty space is not raycast again for the next
    // recogniser.
    _startObjects.emplace(touch.fingerId, object ? object->GetHandle() : Handle<GameObject>{});
    return object;
}

bool GestureSystem::IsWithin(const GameObject* object, const GameObject* view) {
    // Climbs from the object to the root; a null object is within nothing.
    for (; object; object = object->Parent())
        if (object == view) return true;
    return false;
}

}  // namespace tilvo::engine
