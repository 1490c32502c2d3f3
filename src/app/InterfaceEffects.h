// The interface effects as an editor would have placed them over every layout: the press sound
// and squeeze on every button (the dialogs' too, as they are made), each screen's sliding panel
// fitted into the safe area, the main menu's Play wobbling for a player who has not played yet,
// and the options' title rule filling in as they open.
#pragma once

namespace tilvo {

namespace engine {
class Button;
class GameObject;
class Scene;
}  // namespace engine

// Press sound and squeeze on one button; a button that has them already is left alone.
void AddButtonFx(engine::Button& button);
// The same for every button of the subtree, hidden ones included.
void AddButtonFxUnder(engine::GameObject& root);

// Call last in the scene's construction, after every layout.
void ComposeInterfaceEffects(engine::Scene& scene);

}  // namespace tilvo
