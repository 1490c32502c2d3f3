// The developer's free-flight panel: Tab shows and hides it; while it is shown the flight
// control is paused so the mouse can work the sliders of its speed and speed multiplier.
// Composed only in developer builds.
#pragma once

#include "engine/scene/Component.h"

namespace tilvo {

namespace engine {
class GameObject;
class Slider;
}  // namespace engine

class MovementControl;

class UIControl : public engine::Component {
public:
    // Authored with the scene.
    MovementControl* movementControl = nullptr;
    engine::GameObject* gui = nullptr;  // the panel
    engine::Slider* MoveSpeed = nullptr;
    engine::Slider* MoveAccelleration = nullptr;
    bool enableUi = false;  // the panel is shown

    void MoveSpeedChanged();         // the flight speed from its slider
    void MoveAccellerationChanged();  // the speed multiplier from its slider

protected:
    void Start() override;
    void Update() override;
};

}  // namespace tilvo
