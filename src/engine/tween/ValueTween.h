// A tween of one value reached through a getter and a setter: floats, vectors, colours,
// rotations. The start value is read with the getter when the delay ends.
#pragma once

#include "engine/tween/Tween.h"
#include "engine/tween/internal/Interpolate.h"

#include <functional>
#include <utility>

namespace tilvo::engine {

template <class T>
class ValueTween : public Tween {
public:
    using Getter = std::function<T()>;
    using Setter = std::function<void(T)>;

    ValueTween(Getter get, Setter set, T end, float duration, Ease ease = Ease::OutQuad)
        : Tween(duration, ease), _get(std::move(get)), _set(std::move(set)), _start(end), _end(std::move(end)) {}

    const T& StartValue() const { return _start; }

protected:
    void Begin() override {
        if (_get) _start = _get();
    }
    void Apply(float, float eased, int cycle) override {
        // Incremental cycles carry on from where the previous one ended.
        const float along = GetLoopType() == LoopType::Incremental ? static_cast<float>(cycle) + eased : eased;
        if (_set) _set(internal::Interpolate(_start, _end, along));
    }

private:
    Getter _get;
    Setter _set;
    T _start;
    T _end;
};

}  // namespace tilvo::engine
