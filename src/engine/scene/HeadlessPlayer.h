// Runs a scene without a window at a fixed time step: what tests and benchmarks drive.
#pragma once

#include "engine/scene/Scene.h"

#include <functional>

namespace tilvo::engine {

class HeadlessPlayer {
public:
    explicit HeadlessPlayer(float fixedStep = 1.0f / 60.0f);

    Scene& GetScene() { return _scene; }

    void Step(int frames = 1);
    void RunFor(float seconds);  // whole frames until at least `seconds` of game time passed
    bool RunUntil(const std::function<bool()>& condition, float maxSeconds);  // false on time-out

    void SetFocus(bool hasFocus) { _scene.SendApplicationFocus(hasFocus); }
    void Quit();  // OnApplicationQuit, then every object is destroyed

private:
    Scene _scene;
    float _fixedStep;
};

}  // namespace tilvo::engine
