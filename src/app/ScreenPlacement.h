// What the layouts of the main menu, the selection and the game over share: placing elements
// by anchor, the panel's backdrop and off-screen rest.
#pragma once

#include "engine/scene/MathTypes.h"

namespace tilvo {

namespace engine {
class GameObject;
class RectTransform;
class Scene;
class Transform;
}  // namespace engine

class BaseScreen;

// A backdrop of `colour` over the whole panel, under everything else on it; it slides with the
// panel and takes the taps that miss every button.
void PanelBackdrop(engine::Scene& scene, engine::RectTransform& panel, engine::Color colour);

// Anchors the element at `anchor` of its parent (pivot there too), `position` from that point.
void Place(engine::GameObject& element, engine::Vector2 anchor, engine::Vector2 position, engine::Vector2 size);
void Place(engine::GameObject& element, engine::Vector2 anchor, engine::Vector2 position, engine::Vector2 size, engine::Vector2 pivot);

// Stretches the element over its parent less the given margins (interface units).
void Inset(engine::GameObject& element, float left, float top, float right, float bottom);
// The same over the part of the parent between anchors `min` and `max`.
void Inset(engine::GameObject& element, engine::Vector2 min, engine::Vector2 max, float left, float top, float right, float bottom);

// The panel's off-screen rest: just below the screen's root (the whole canvas), so the slide
// starts right at the edge. Moves a hidden screen's panel there too.
void RestBelow(BaseScreen& screen);

}  // namespace tilvo
