// A shake: an offset that jumps between random kicks, about `vibrato` kicks per second, and
// returns to exactly zero at the end. Each kick points roughly opposite the previous one; the
// direction turns away from that by up to `randomness` degrees (0 = back and forth on one line,
// 180 = anywhere). With fade-out the kicks shrink linearly to nothing. Kick k's offset is a
// unit direction scaled per axis by `strength`, so a uniform strength s gives kicks of size s.
// Directions come from the engine's global Random when the shake begins.
#pragma once

#include "engine/scene/MathTypes.h"
#include "engine/tween/Tween.h"

#include <functional>
#include <vector>

namespace tilvo::engine {

class ShakeTween : public Tween {
public:
    using Applier = std::function<void(const Vector3& offset)>;
    // `begin` reads the start value when the shake begins and returns what applies an offset to it.
    using Starter = std::function<Applier()>;

    ShakeTween(float duration, Vector3 strength, int vibrato, float randomness, bool fadeOut, Starter begin);

    Vector3 OffsetAt(float t) const;  // the path: zero at 0 and at 1
    std::size_t KickCount() const { return _points.size() < 2 ? 0 : _points.size() - 2; }

protected:
    void Begin() override;
    void Apply(float t, float eased, int cycle) override;

private:
    Vector3 _strength;
    int _vibrato;
    float _randomness;
    bool _fadeOut;
    Starter _begin;
    Applier _apply;
    std::vector<Vector3> _points;  // zero, the kicks, zero
};

}  // namespace tilvo::engine
