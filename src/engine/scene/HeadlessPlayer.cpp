/*
 * Drives a scene by calling Frame with the same step each time, so game time does not depend on
 * the clock.
 */
#include "engine/scene/HeadlessPlayer.h"

#include <cmath>

namespace tilvo::engine {

HeadlessPlayer::HeadlessPlayer(float fixedStep) : _fixedStep(fixedStep) { _scene.MakeActive(); }

void HeadlessPlayer::Step(int frames) {
    for (int i = 0; i < frames; ++i) _scene.Frame(_fixedStep);
}

void HeadlessPlayer::RunFor(float seconds) {
    // The small tolerance absorbs float error: half a second at 1/60 might divide to 30.000002,
    // which would otherwise round up to 31 frames.
    const int frames = static_cast<int>(std::ceil(seconds / _fixedStep - 1e-4f));
    Step(frames);
}

bool HeadlessPlayer::RunUntil(const std::function<bool()>& condition, float maxSeconds) {
    float elapsed = 0;
    while (!condition()) {
        if (elapsed >= maxSeconds) return false;
        Step();
        elapsed += _fixedStep;
    }
    return true;
}

void HeadlessPlayer::Quit() {
    _scene.SendApplicationQuit();
    _scene.Shutdown();
}

}  // namespace tilvo::engine
