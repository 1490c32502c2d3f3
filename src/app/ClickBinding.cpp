#include "app/ClickBinding.h"

#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "game/GameManager.h"

#include <utility>

namespace tilvo {

void ClickBinding::Wire(engine::Button& button, GameManager& manager, ClickHandler handler) {
    Wire(button, manager, handler.name, [call = handler.call](GameManager& m) { (m.*call)(); });
}

void ClickBinding::Wire(engine::Button& button, GameManager& manager, std::string handler, std::function<void(GameManager&)> call) {
    button.GetGameObject().AddComponent<ClickBinding>().handler = std::move(handler);
    const auto target = manager.GetHandleAs<GameManager>();
    // A click that reaches the listeners some other way (a key, a second press in the same
    // frame) still acts only while the button takes input: the screen manager switches that off
    // for every screen but the top, and for one sliding out.
    button.onClick.AddListener([target, self = button.GetHandleAs<engine::Button>(), call = std::move(call)] {
        const engine::Button* pressed = self.Get();
        if (!pressed || !pressed->IsInteractable()) return;
        if (GameManager* m = target.Get()) call(*m);
    });
}

}  // namespace tilvo
