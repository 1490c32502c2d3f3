/*
 * Connects a button's click to a game manager command and records the command's name on the
 * button's object.
 */
#include "app/ClickBinding.h"

#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "game/GameManager.h"

#include <utility>

namespace tilvo {

void ClickBinding::Wire(engine::Button& button, GameManager& manager, std::string handler, std::function<void(GameManager&)> call) {
    button.GetGameObject().AddComponent<ClickBinding>().handler = std::move(handler);
    // A handle, not a reference: clicks after the manager is gone do nothing.
    const auto target = manager.GetHandleAs<GameManager>();
    button.onClick.AddListener([target, call = std::move(call)] {
        if (GameManager* m = target.Get()) call(*m);
    });
}

}  // namespace tilvo
