/*
 * Activates the effect's object before playing it, and stops it before deactivating. With no
 * effect assigned, both calls do nothing.
 */
#include "board/VFXManager.h"

#include "engine/scene/GameObject.h"

namespace tilvo {

void VFXManager::ShowGameOverFx() {
    if (!GameOverFx) return;
    GameOverFx->GetGameObject().SetActive(true);
    GameOverFx->Play();
}

void VFXManager::HideGameOverFx() {
    if (!GameOverFx) return;
    GameOverFx->Stop();
    GameOverFx->GetGameObject().SetActive(false);
}

}  // namespace tilvo
