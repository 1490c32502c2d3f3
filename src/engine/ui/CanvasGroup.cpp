/*
 * Combines the enabled groups on an object and its ancestors: alphas multiply, while one cleared
 * flag is enough to decide the other two answers. Nothing is cached, so a changed group counts
 * from the next call.
 */
#include "engine/ui/CanvasGroup.h"

#include "engine/scene/GameObject.h"

namespace tilvo::engine {

float CanvasGroup::EffectiveAlpha(const GameObject& object) {
    // Nested groups at 0.5 and 0.5 give 0.25; without groups it stays 1.
    float alpha = 1.0f;
    for (const GameObject* o = &object; o; o = o->Parent())
        if (const auto* group = o->GetComponent<CanvasGroup>(); group && group->Enabled()) alpha *= group->alpha;
    return alpha;
}

bool CanvasGroup::IsInteractable(const GameObject& object) {
    for (const GameObject* o = &object; o; o = o->Parent())
        if (const auto* group = o->GetComponent<CanvasGroup>(); group && group->Enabled() && !group->interactable) return false;
    return true;
}

bool CanvasGroup::BlocksRaycasts(const GameObject& object) {
    for (const GameObject* o = &object; o; o = o->Parent())
        if (const auto* group = o->GetComponent<CanvasGroup>(); group && group->Enabled() && !group->blocksRaycasts) return false;
    return true;
}

}  // namespace tilvo::engine
