/*
 * Flips a panel with Tab and hands control between it and the flight control. Opening copies the
 * current speeds into the sliders before pausing, so they show what is in force; closing resumes.
 * The two change methods carry slider values back.
 */
#include "screens/UIControl.h"

#include "camera/MovementControl.h"
#include "engine/input/Input.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Slider.h"

namespace tilvo {

void UIControl::Start() {
    if (gui) gui->SetActive(enableUi);
}

void UIControl::Update() {
    const engine::Input* input = engine::Input::Current();
    if (!input || !input->GetKeyDown(engine::KeyCode::Tab)) return;
    enableUi = !enableUi;
    // Without a flight control the panel still opens and closes; only the slider filling and the
    // pause are skipped.
    if (movementControl) {
        if (enableUi) {
            // Filling the sliders is not a change of the control.
            if (MoveSpeed) MoveSpeed->SetValueWithoutNotify(movementControl->moveSpeed);
            if (MoveAccelleration) MoveAccelleration->SetValueWithoutNotify(movementControl->speedMultiplier);
            movementControl->PauseControl();
        } else {
            movementControl->ResumeControl();
        }
    }
    if (gui) gui->SetActive(enableUi);
}

void UIControl::MoveSpeedChanged() {
    if (movementControl && MoveSpeed) movementControl->moveSpeed = MoveSpeed->Value();
}

void UIControl::MoveAccellerationChanged() {
    if (movementControl && MoveAccelleration) movementControl->speedMultiplier = MoveAccelleration->Value();
}

}  // namespace tilvo
