/*
 * Keeps two lists of shared tweens and steps the main one from a frame hook. A tween that has
 * ended, or has been taken into a sequence, stays in its list and is left out of kills and counts
 * until Sweep erases it. The _updating flag ties the methods together: while it is set, Add fills
 * the waiting list and nobody sweeps, so callbacks can change the set of tweens without moving
 * what Update is walking over.
 */
#include "engine/tween/TweenManager.h"

#include "engine/core/Log.h"
#include "engine/core/Services.h"
#include "engine/core/Time.h"
#include "engine/scene/Scene.h"

#include <algorithm>

namespace tilvo::engine {

TweenManager::TweenManager(Scene& scene) : _scene(scene) {
    _hookId = _scene.AddFrameHook(FramePhase::AfterUpdate, [this] { Update(Time::DeltaTime()); });
    Services::Set<TweenManager>(this);
}

TweenManager::~TweenManager() {
    // The hook's lambda holds this, so it goes before the tweens do.
    _scene.RemoveFrameHook(_hookId);
    Services::Clear<TweenManager>(this);
    KillAll();
}

TweenManager* TweenManager::Current() { return Services::Get<TweenManager>(); }

void TweenManager::Add(TweenPtr tween) {
    if (!tween || tween->_nested || !tween->IsActive()) return;
    // A tween made during a frame counts from that frame's time: its first step is the next frame's.
    tween->_bornFrame = Time::FrameCount();
    (_updating ? _incoming : _tweens).push_back(std::move(tween));
}

void TweenManager::Update(float deltaTime) {
    if (_updating) {
        Log::ErrorText("TweenManager: Update called from inside a tween callback; ignored");
        return;
    }
    _updating = true;
    const bool inFrame = _scene.InFrame();
    const auto frame = Time::FrameCount();
    // New tweens go to _incoming while this runs, so the list and its elements stay put.
    for (std::size_t i = 0; i < _tweens.size(); ++i) {
        Tween& tween = *_tweens[i];
        // Outside a frame the birth test is skipped, so a direct Update call also steps a tween
        // added just before it.
        if (tween._nested || (inFrame && tween._bornFrame == frame)) continue;
        tween.Advance(deltaTime);
    }
    _updating = false;
    Sweep();
}

void TweenManager::Sweep() {
    std::erase_if(_tweens, [](const TweenPtr& t) { return t->_nested || !t->IsActive(); });
    for (auto& tween : _incoming)
        if (!tween->_nested && tween->IsActive()) _tweens.push_back(std::move(tween));
    _incoming.clear();
}

template <class F>
int TweenManager::KillWhere(F&& match, bool complete) {
    // A snapshot: completion callbacks may add or kill tweens while this runs.
    std::vector<TweenPtr> chosen;
    for (const auto* list : {&_tweens, &_incoming})
        for (const auto& t : *list)
            if (!t->_nested && t->IsActive() && match(*t)) chosen.push_back(t);
    int killed = 0;
    for (const auto& t : chosen) {
        // A callback from an earlier kill in this loop may have ended this one already; it is then
        // not counted.
        if (!t->IsActive()) continue;
        t->Kill(complete);
        ++killed;
    }
    // During an update, erasing here would shift elements under Update's index loop; its own Sweep
    // does it afterwards.
    if (!_updating) Sweep();
    return killed;
}

int TweenManager::KillTarget(const GameObject& target, bool complete) {
    return KillWhere([&target](const Tween& t) { return t._hasTarget && t._target.Get() == &target; }, complete);
}

int TweenManager::KillAll() {
    return KillWhere([](const Tween&) { return true; }, false);
}

std::size_t TweenManager::ActiveCount() const {
    std::size_t count = 0;
    for (const auto* list : {&_tweens, &_incoming})
        for (const auto& t : *list)
            if (!t->_nested && t->IsActive()) ++count;
    return count;
}

}  // namespace tilvo::engine
