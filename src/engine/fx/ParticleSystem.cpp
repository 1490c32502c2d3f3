/*
 * Emits, moves and retires particles in one list that the renderer reads. Play only arms the
 * state; Simulate then ages the living, drops the expired, and adds the pending burst and the
 * continuous emission. Particles already alive keep moving after Stop, because that part runs
 * before the playing check.
 */
#include "engine/fx/ParticleSystem.h"

#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tilvo::engine {

namespace {
// Uniform on the unit sphere, from the global generator.
Vector3 RandomUnitVector() {
    // An even z with an even angle covers the sphere evenly; two even angles would crowd the
    // poles.
    const float z = Random::Range(-1.0f, 1.0f);
    const float angle = Random::Range(0.0f, 2.0f * std::numbers::pi_v<float>);
    const float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
    return {r * std::cos(angle), r * std::sin(angle), z};
}

Color Blend(const Color& a, const Color& b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}
}  // namespace

void ParticleSystem::Play() {
    _playing = true;
    _emitting = true;
    _cycleTime = 0.0f;
    _emitDebt = 0.0f;
    // The burst waits for the next Simulate. Particles left from an earlier run are kept.
    _burstPending = true;
}

void ParticleSystem::Stop(bool clear) {
    _playing = false;
    _emitting = false;
    _burstPending = false;
    if (clear) Clear();
}

void ParticleSystem::Clear() { _particles.clear(); }

void ParticleSystem::Emit(int count) {
    // A count of zero or less emits nothing, and particles beyond the cap are dropped, not queued.
    for (int i = 0; i < count && static_cast<int>(_particles.size()) < maxParticles; ++i) EmitOne();
}

void ParticleSystem::EmitOne() {
    const Vector3 direction = RandomUnitVector();
    // cbrt spreads start points evenly through the sphere's volume rather than piling at its centre.
    const float distance = shapeRadius > 0.0f ? shapeRadius * std::cbrt(Random::Value()) : 0.0f;
    Particle p;
    p.position = GetTransform().Position() + direction * distance;
    p.velocity = direction * startSpeed;
    p.color = startColor;
    p.size = startSize;
    p.lifetime = std::max(0.0f, lifetime);
    _particles.push_back(p);
}

void ParticleSystem::Update() { Simulate(Time::DeltaTime()); }

void ParticleSystem::Simulate(float deltaTime) {
    // Age and move what is alive first, so new particles show at their start this frame.
    for (Particle& p : _particles) {
        p.age += deltaTime;
        // Velocity changes before position, so each move already includes this step's gravity.
        p.velocity += gravity * deltaTime;
        p.position += p.velocity * deltaTime;
        p.color = Blend(startColor, endColor, std::clamp(p.NormalizedAge(), 0.0f, 1.0f));
    }
    // A particle with lifetime 0 goes on the step after it was emitted.
    std::erase_if(_particles, [](const Particle& p) { return p.age >= p.lifetime; });

    if (!_playing) return;
    if (_burstPending) {
        _burstPending = false;
        Emit(burstCount);
    }
    if (_emitting) {
        const float cycle = std::max(duration, 1e-3f);
        // Counts only the part of the step inside the cycle: at 4.75 of 5 seconds, a step of 0.5
        // emits for 0.25.
        const float emitFor = std::min(deltaTime, std::max(0.0f, cycle - _cycleTime));
        _emitDebt += ratePerSecond * emitFor;
        // At 10 per second and steps of 0.016, the debt grows by 0.16 a step; the seventh reaches
        // 1.12, emits one particle and carries 0.12.
        const int due = static_cast<int>(_emitDebt);
        _emitDebt -= static_cast<float>(due);
        Emit(due);
        _cycleTime += deltaTime;
        if (_cycleTime >= cycle) {
            if (looping) {
                // Keeps the overshoot, so 5.25 in a 5-second cycle continues at 0.25. A step
                // spanning several cycles still gives one burst.
                _cycleTime = std::fmod(_cycleTime, cycle);
                Emit(burstCount);
            } else {
                _emitting = false;
            }
        }
    }
    if (!_emitting && _particles.empty()) _playing = false;  // a finished one-shot ends with its last particle
}

}  // namespace tilvo::engine
