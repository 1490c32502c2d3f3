// Switches the game-over particle effect on and off.
#pragma once

#include "engine/fx/ParticleSystem.h"
#include "engine/scene/Component.h"

namespace tilvo {

class VFXManager : public engine::Component {
public:
    engine::ParticleSystem* GameOverFx = nullptr;

    void ShowGameOverFx();
    void HideGameOverFx();
};

}  // namespace tilvo
