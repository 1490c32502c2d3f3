// The tweening library's entry points. Each makes a tween, starts it on TweenManager::Current()
// and returns it for chaining: `Tweens::Scale(t, 1.5f, 0.25f)->OnComplete(...)`.
// Default ease OutQuad (shakes: Linear). Tweens of a transform, rectangle, graphic or group
// target that object (see Tween.h), so they stop with it and KillTarget finds them.
// Without a TweenManager in Services the tween is returned but never runs (an error is logged).
#pragma once

#include "engine/scene/MathTypes.h"
#include "engine/scene/RectTransform.h"
#include "engine/scene/Transform.h"
#include "engine/tween/Sequence.h"
#include "engine/tween/ShakeTween.h"
#include "engine/tween/Tween.h"
#include "engine/tween/TweenManager.h"
#include "engine/tween/ValueTween.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"

#include <functional>

namespace tilvo::engine::Tweens {

// Any value through a getter (read when the delay ends) and a setter.
TweenPtr To(std::function<float()> get, std::function<void(float)> set, float end, float duration);
TweenPtr To(std::function<Vector2()> get, std::function<void(Vector2)> set, Vector2 end, float duration);
TweenPtr To(std::function<Vector3()> get, std::function<void(Vector3)> set, Vector3 end, float duration);
TweenPtr To(std::function<Color()> get, std::function<void(Color)> set, Color end, float duration);
TweenPtr Value(float from, float to, float duration, std::function<void(float)> onValue);   // fixed start
TweenPtr Counter(int from, int to, float duration, std::function<void(int)> onValue);       // rounded; only on change; ends at `to`

// Transforms (local space).
TweenPtr Scale(Transform& transform, Vector3 end, float duration);
TweenPtr Scale(Transform& transform, float uniformEnd, float duration);
TweenPtr LocalMove(Transform& transform, Vector3 end, float duration);
TweenPtr Rotate(Transform& transform, Vector3 eulerEnd, float duration);  // local rotation, the short way round

// Interface elements.
TweenPtr AnchorPos(RectTransform& rect, Vector2 end, float duration);
TweenPtr AnchorPosY(RectTransform& rect, float endY, float duration);
TweenPtr ColorTo(Graphic& graphic, Color end, float duration);
TweenPtr Fade(Graphic& graphic, float alpha, float duration);          // colour alpha only
TweenPtr Fade(CanvasGroup& group, float alpha, float duration);

// Shakes (see ShakeTween.h); they end exactly on the value they started from. A float strength
// is the same on every axis: ShakeRotation(t, 1.5f, 90.0f) turns up to 90 degrees per kick about
// a random axis.
TweenPtr ShakePosition(Transform& transform, float duration, Vector3 strength, int vibrato = 10, float randomness = 90, bool fadeOut = true);
TweenPtr ShakePosition(Transform& transform, float duration, float strength, int vibrato = 10, float randomness = 90, bool fadeOut = true);
TweenPtr ShakeRotation(Transform& transform, float duration, Vector3 strength, int vibrato = 10, float randomness = 90, bool fadeOut = true);
TweenPtr ShakeRotation(Transform& transform, float duration, float strength, int vibrato = 10, float randomness = 90, bool fadeOut = true);
TweenPtr ShakeScale(Transform& transform, float duration, Vector3 strength, int vibrato = 10, float randomness = 90, bool fadeOut = true);
TweenPtr ShakeScale(Transform& transform, float duration, float strength, int vibrato = 10, float randomness = 90, bool fadeOut = true);
TweenPtr ShakeAnchorPos(RectTransform& rect, float duration, Vector2 strength, int vibrato = 10, float randomness = 90, bool fadeOut = true);

SequencePtr NewSequence();

}  // namespace tilvo::engine::Tweens
