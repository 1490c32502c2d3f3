// Runs the tweens of one scene: advanced once per frame by the scene's AfterUpdate hook with
// the frame's time step, after component updates and routines. Registered in Services while
// alive, so the entry points in Tweens.h find it.
//
// Tweens may be made, killed or completed from any callback, including tween callbacks of the
// same update: new tweens wait for the next frame, killed ones are dropped after the update.
// One per scene, made after the scene and destroyed before it.
#pragma once

#include "engine/tween/Tween.h"

#include <cstddef>
#include <vector>

namespace tilvo::engine {

class Scene;

class TweenManager {
public:
    explicit TweenManager(Scene& scene);
    ~TweenManager();  // kills what is left, without callbacks
    TweenManager(const TweenManager&) = delete;
    TweenManager& operator=(const TweenManager&) = delete;

    static TweenManager* Current();  // Services::Get<TweenManager>()

    void Add(TweenPtr tween);        // starts running it; the entry points in Tweens.h call this
    void Update(float deltaTime);    // the frame hook calls this; tests may call it outside frames
    int KillTarget(const GameObject& target, bool complete = false);  // tweens keyed to `target`; returns how many
    int KillAll();                                                      // without callbacks; returns how many
    std::size_t ActiveCount() const;                                    // running tweens, sequence children not counted

private:
    template <class F>
    int KillWhere(F&& match, bool complete);
    void Sweep();

    Scene& _scene;
    int _hookId;
    std::vector<TweenPtr> _tweens;
    std::vector<TweenPtr> _incoming;  // added during an update
    bool _updating = false;
};

}  // namespace tilvo::engine
