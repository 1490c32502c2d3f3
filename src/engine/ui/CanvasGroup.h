// Fades and blocks a whole interface subtree.
#pragma once

#include "engine/scene/Component.h"

namespace tilvo::engine {

class CanvasGroup : public Component {
public:
    float alpha = 1.0f;
    bool interactable = true;
    bool blocksRaycasts = true;

    // Product of the alphas of every group from `object` up to the root.
    static float EffectiveAlpha(const GameObject& object);
    // False when any group above (or on) `object` is not interactable.
    static bool IsInteractable(const GameObject& object);
    static bool BlocksRaycasts(const GameObject& object);
};

}  // namespace tilvo::engine
