// A small particle emitter: particles leave a sphere around the object's world position, fly
// outwards at `startSpeed`, fall with `gravity`, blend from `startColor` to `endColor` and die
// after `lifetime`. Simulated in Update with the frame's time step and the engine's global
// Random; the renderer draws Particles() with `material`. Nothing is simulated while the
// object is inactive.
#pragma once

#include "engine/fx/Particle.h"
#include "engine/render/Material.h"
#include "engine/scene/Component.h"
#include "engine/scene/MathTypes.h"

#include <cstddef>
#include <vector>

namespace tilvo::engine {

class ParticleSystem : public Component {
public:
    // Emitter settings, authored with the scene.
    float duration = 5.0f;          // seconds of one emission cycle
    bool looping = true;            // start a new cycle (and burst) when one ends
    float ratePerSecond = 10.0f;    // continuous emission while a cycle runs
    int burstCount = 0;             // emitted at once when each cycle begins
    float lifetime = 1.0f;          // seconds
    float startSpeed = 5.0f;        // world units per second, away from the centre
    float startSize = 0.1f;         // world units
    Color startColor{1, 1, 1, 1};
    Color endColor{1, 1, 1, 0};
    Vector3 gravity{0, 0, 0};       // world units per second squared
    float shapeRadius = 0.0f;       // particles start within this distance of the centre
    int maxParticles = 1000;        // emission pauses while this many are alive
    MaterialPtr material;           // how the renderer draws them

    void Play();                    // starts a cycle from its beginning (burst included)
    void Stop(bool clear = false);  // stops emitting; live particles finish their lives unless cleared
    void Clear();                   // removes every live particle
    void Emit(int count);           // emits now, within maxParticles
    bool IsPlaying() const { return _playing; }                 // emitting, or a finished cycle's particles still alive
    bool IsEmitting() const { return _playing && _emitting; }
    bool IsAlive() const { return _playing || !_particles.empty(); }

    const std::vector<Particle>& Particles() const { return _particles; }
    std::size_t ParticleCount() const { return _particles.size(); }

    void Simulate(float deltaTime);  // one step; Update calls it with the frame's step

protected:
    void Update() override;

private:
    void EmitOne();

    std::vector<Particle> _particles;
    float _cycleTime = 0.0f;
    float _emitDebt = 0.0f;   // fractional particles carried to the next step
    bool _playing = false;
    bool _emitting = false;
    bool _burstPending = false;
};

}  // namespace tilvo::engine
