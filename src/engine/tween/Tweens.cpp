/*
 * Builds tweens from small getter and setter lambdas over object fields and hands them to the
 * current manager. The public functions narrow down to a few helpers, which all end in Start:
 * StartValue for free values, OnTransform and OnComponent for fields of an object, StartShake for
 * shakes. Those lambdas hold raw pointers, so the helpers set the target before the tween is
 * started. Moves and scalings take their duration through Motion::MoveDuration, while rotations,
 * colours and fades keep the one they were given.
 */
#include "engine/tween/Tweens.h"

#include "engine/tween/Motion.h"

#include "engine/core/Log.h"
#include "engine/scene/GameObject.h"

#include <cmath>
#include <memory>
#include <optional>

namespace tilvo::engine::Tweens {

namespace {
// The manager and the caller share one tween, so calls chained on the result change the one that
// runs. The result is not null even without a manager, which keeps such chains valid.
template <class T>
TweenPtr Start(std::shared_ptr<T> tween) {
    if (TweenManager* manager = TweenManager::Current()) {
        manager->Add(tween);
    } else {
        Log::ErrorText("Tweens: no TweenManager in this scene; the tween will not run");
    }
    return tween;
}

// Sets no target, so nothing here ties the tween to an object's life: whatever the two functions
// capture must last as long as the tween, unless the caller sets a target or kills it in time.
template <class T>
TweenPtr StartValue(std::function<T()> get, std::function<void(T)> set, T end, float duration) {
    return Start(std::make_shared<ValueTween<T>>(std::move(get), std::move(set), end, duration));
}

// The transform belongs to its object: the tween stops when the object goes.
template <class T>
TweenPtr OnTransform(Transform& transform, std::function<T()> get, std::function<void(T)> set, T end, float duration) {
    auto tween = std::make_shared<ValueTween<T>>(std::move(get), std::move(set), end, duration);
    tween->SetTarget(transform.GetGameObject().GetHandle());
    return Start(std::move(tween));
}

// The target is the component's own handle, not its object's, because the lambdas point into the
// component.
template <class T>
TweenPtr OnComponent(Component& component, std::function<T()> get, std::function<void(T)> set, T end, float duration) {
    auto tween = std::make_shared<ValueTween<T>>(std::move(get), std::move(set), end, duration);
    tween->SetTarget(component.GetHandle());
    return Start(std::move(tween));
}

// Callers fill one of the two handles and leave the other empty: the transform shakes pass an
// object, ShakeAnchorPos a component. If both were set, the component would win. The begin
// function is passed on uncalled, since it reads the value the shake starts from.
TweenPtr StartShake(Handle<GameObject> object, Handle<Component> component, float duration, Vector3 strength, int vibrato,
                    float randomness, bool fadeOut, ShakeTween::Starter begin) {
    if (Motion::Reduced()) {
        // Under reduced motion a tween is still made, only with no strength, so the caller has
        // something to chain callbacks on or place in a sequence.
        duration = Motion::MoveDuration(duration);
        strength = Vector3(0);
    }
    auto tween = std::make_shared<ShakeTween>(duration, strength, vibrato, randomness, fadeOut, std::move(begin));
    if (component) {
        tween->SetTarget(std::move(component));
    } else {
        tween->SetTarget(std::move(object));
    }
    return Start(std::move(tween));
}
}  // namespace

TweenPtr To(std::function<float()> get, std::function<void(float)> set, float end, float duration) {
    return StartValue<float>(std::move(get), std::move(set), end, duration);
}
TweenPtr To(std::function<Vector2()> get, std::function<void(Vector2)> set, Vector2 end, float duration) {
    return StartValue<Vector2>(std::move(get), std::move(set), end, duration);
}
TweenPtr To(std::function<Vector3()> get, std::function<void(Vector3)> set, Vector3 end, float duration) {
    return StartValue<Vector3>(std::move(get), std::move(set), end, duration);
}
TweenPtr To(std::function<Color()> get, std::function<void(Color)> set, Color end, float duration) {
    return StartValue<Color>(std::move(get), std::move(set), end, duration);
}

TweenPtr Value(float from, float to, float duration, std::function<void(float)> onValue) {
    // The getter returns the captured number, so a delay does not change the start. From 0 to 10
    // with the default OutQuad ease, half the duration gives an eased 0.75 and therefore 7.5.
    return StartValue<float>([from] { return from; }, std::move(onValue), to, duration);
}

TweenPtr Counter(int from, int to, float duration, std::function<void(int)> onValue) {
    // The last reported number lives inside the lambda, which is why it is mutable. It starts
    // empty rather than at 0, so the first value is reported whatever it is.
    auto report = [onValue = std::move(onValue), last = std::optional<int>()](float value) mutable {
        // Rounds to the nearest whole number, halves away from zero: 2.4 shows 2 and 2.5 shows 3.
        // Steps that round alike give one call, and a fast count can jump over numbers.
        const int shown = static_cast<int>(std::lround(value));
        if (last == shown) return;
        last = shown;
        if (onValue) onValue(shown);
    };
    return StartValue<float>([from] { return static_cast<float>(from); }, std::move(report), static_cast<float>(to), duration);
}

TweenPtr Scale(Transform& transform, Vector3 end, float duration) {
    Transform* t = &transform;
    return OnTransform<Vector3>(transform, [t] { return t->localScale; }, [t](Vector3 v) { t->localScale = v; }, end, Motion::MoveDuration(duration));
}

TweenPtr Scale(Transform& transform, float uniformEnd, float duration) { return Scale(transform, Vector3(uniformEnd), duration); }

TweenPtr LocalMove(Transform& transform, Vector3 end, float duration) {
    Transform* t = &transform;
    return OnTransform<Vector3>(transform, [t] { return t->localPosition; }, [t](Vector3 v) { t->localPosition = v; }, end, Motion::MoveDuration(duration));
}

TweenPtr Rotate(Transform& transform, Vector3 eulerEnd, float duration) {
    Transform* t = &transform;
    // The angles become a single orientation, so the number of turns is lost. From no rotation,
    // (0, 350, 0) turns 10 degrees backwards and (0, 360, 0) does not turn at all.
    return OnTransform<Quaternion>(transform, [t] { return t->localRotation; }, [t](Quaternion q) { t->localRotation = q; },
                                   EulerDegrees(eulerEnd), duration);
}

TweenPtr AnchorPos(RectTransform& rect, Vector2 end, float duration) {
    RectTransform* r = &rect;
    return OnComponent<Vector2>(rect, [r] { return r->anchoredPosition; }, [r](Vector2 v) { r->anchoredPosition = v; }, end, Motion::MoveDuration(duration));
}

TweenPtr AnchorPosY(RectTransform& rect, float endY, float duration) {
    RectTransform* r = &rect;
    // Only y is read and written, so something else can move x at the same time; AnchorPos writes
    // both.
    return OnComponent<float>(rect, [r] { return r->anchoredPosition.y; }, [r](float y) { r->anchoredPosition.y = y; }, endY, Motion::MoveDuration(duration));
}

TweenPtr ColorTo(Graphic& graphic, Color end, float duration) {
    Graphic* g = &graphic;
    return OnComponent<Color>(graphic, [g] { return g->color; }, [g](Color c) { g->color = c; }, end, duration);
}

TweenPtr Fade(Graphic& graphic, float alpha, float duration) {
    Graphic* g = &graphic;
    // Leaves red, green and blue alone. ColorTo writes alpha as well, so when both run on one
    // graphic, the one stepped later in the frame decides the alpha.
    return OnComponent<float>(graphic, [g] { return g->color.a; }, [g](float a) { g->color.a = a; }, alpha, duration);
}

TweenPtr Fade(CanvasGroup& group, float alpha, float duration) {
    CanvasGroup* g = &group;
    // Changes alpha alone. A group faded to 0 still lets input through to its children until its
    // interactable or blocksRaycasts flag is changed too.
    return OnComponent<float>(group, [g] { return g->alpha; }, [g](float a) { g->alpha = a; }, alpha, duration);
}

TweenPtr ShakePosition(Transform& transform, float duration, Vector3 strength, int vibrato, float randomness, bool fadeOut) {
    Transform* t = &transform;
    return StartShake(transform.GetGameObject().GetHandle(), {}, duration, strength, vibrato, randomness, fadeOut, [t] {
        // Read when the starter is called, not when the tween is made, so movement in between is
        // kept. Every step then writes this start plus the offset, never the previous position
        // plus the offset: offsets do not pile up, and a zero offset gives back the exact start.
        const Vector3 start = t->localPosition;
        return ShakeTween::Applier([t, start](const Vector3& offset) { t->localPosition = start + offset; });
    });
}

TweenPtr ShakePosition(Transform& transform, float duration, float strength, int vibrato, float randomness, bool fadeOut) {
    return ShakePosition(transform, duration, Vector3(strength), vibrato, randomness, fadeOut);
}

TweenPtr ShakeRotation(Transform& transform, float duration, Vector3 strength, int vibrato, float randomness, bool fadeOut) {
    Transform* t = &transform;
    return StartShake(transform.GetGameObject().GetHandle(), {}, duration, strength, vibrato, randomness, fadeOut, [t] {
        const Quaternion start = t->localRotation;
        // The offset is a rotation vector: its length in degrees about its direction.
        return ShakeTween::Applier([t, start](const Vector3& offset) {
            // An offset of (0, 3, 4) is a turn of 5 degrees about (0, 0.6, 0.8). A zero offset has
            // no direction and dividing by its length would give NaN, so it maps straight to the
            // start. The turn is multiplied on the right, which applies it about the object's own
            // axes.
            const float degrees = glm::length(offset);
            t->localRotation = degrees > 0.0f ? start * AngleAxisDegrees(degrees, offset / degrees) : start;
        });
    });
}

TweenPtr ShakeRotation(Transform& transform, float duration, float strength, int vibrato, float randomness, bool fadeOut) {
    return ShakeRotation(transform, duration, Vector3(strength), vibrato, randomness, fadeOut);
}

TweenPtr ShakeScale(Transform& transform, float duration, Vector3 strength, int vibrato, float randomness, bool fadeOut) {
    Transform* t = &transform;
    return StartShake(transform.GetGameObject().GetHandle(), {}, duration, strength, vibrato, randomness, fadeOut, [t] {
        const Vector3 start = t->localScale;
        // The offset is added, not multiplied: an x offset of 0.2 takes a scale of 1 to 1.2 and a
        // scale of 3 to 3.2.
        return ShakeTween::Applier([t, start](const Vector3& offset) { t->localScale = start + offset; });
    });
}

TweenPtr ShakeScale(Transform& transform, float duration, float strength, int vibrato, float randomness, bool fadeOut) {
    return ShakeScale(transform, duration, Vector3(strength), vibrato, randomness, fadeOut);
}

TweenPtr ShakeAnchorPos(RectTransform& rect, float duration, Vector2 strength, int vibrato, float randomness, bool fadeOut) {
    RectTransform* r = &rect;
    // The shake works in three dimensions; z gets no strength here and is dropped again when the
    // offset is applied.
    return StartShake({}, rect.GetHandle(), duration, Vector3(strength, 0.0f), vibrato, randomness, fadeOut, [r] {
        const Vector2 start = r->anchoredPosition;
        return ShakeTween::Applier([r, start](const Vector3& offset) { r->anchoredPosition = start + Vector2(offset); });
    });
}

SequencePtr NewSequence() {
    // The sequence is started while still empty. Made during a frame, it is first stepped in the
    // next one, which leaves the caller time to fill it. The typed pointer is kept because Start
    // returns a plain TweenPtr.
    auto sequence = std::make_shared<Sequence>();
    Start(sequence);
    return sequence;
}

}  // namespace tilvo::engine::Tweens
