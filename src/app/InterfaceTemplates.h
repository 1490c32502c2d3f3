// The interface as an editor would have authored it: the screens' and dialogs' canvases, the
// dialog manager with its two dialog templates (the object paths DialogManager reads), and the
// widget templates the screens are built from.
#pragma once

#include "engine/scene/MathTypes.h"

#include <string>

namespace tilvo {

namespace engine {
class GameObject;
class Scene;
class Transform;
}  // namespace engine

class DialogManager;

struct InterfaceScene {
    engine::GameObject* screensCanvas = nullptr;  // parent of every screen's root
    engine::GameObject* dialogCanvas = nullptr;   // over the screens
    DialogManager* dialogManager = nullptr;
};

// The canvases (each with its interface raycaster) and the dialog manager.
InterfaceScene ComposeInterface(engine::Scene& scene);

engine::GameObject& MessageBoxTemplate(engine::Scene& scene, engine::Transform* parent);
engine::GameObject& YesNoDialogTemplate(engine::Scene& scene, engine::Transform* parent);

}  // namespace tilvo
