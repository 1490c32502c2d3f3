// A button wired to one of the game manager's command handlers, as an editor wires a click in
// the scene. The handler's name stays on the button, so scripts and checks press it by name.
#pragma once

#include "engine/scene/Component.h"

#include <functional>
#include <string>

namespace tilvo {

namespace engine {
class Button;
}

class GameManager;

// A game manager handler named once: TILVO_HANDLER(OnClickOptions) is its name and its member.
struct ClickHandler {
    const char* name;
    void (GameManager::*call)();
};
#define TILVO_HANDLER(member) ::tilvo::ClickHandler{#member, &::tilvo::GameManager::member}

class ClickBinding : public engine::Component {
public:
    std::string handler;  // e.g. "OnClickMainMenuPlay"

    // Adds the binding to the button's object; the call runs while the game manager lives and
    // the button is interactable.
    static void Wire(engine::Button& button, GameManager& manager, ClickHandler handler);
    // The same for a handler that takes what the button stands for (a licence's website).
    static void Wire(engine::Button& button, GameManager& manager, std::string handler, std::function<void(GameManager&)> call);
};

}  // namespace tilvo
