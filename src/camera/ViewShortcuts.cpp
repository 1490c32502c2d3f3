/*
 * Polls the digit keys each frame and copies whole views between its slots and the
 * MovementControl, which does the actual moving. Start has to fill the slots first; until then
 * both shortcut methods reject every index.
 */
#include "camera/ViewShortcuts.h"

#include "engine/core/Log.h"
#include "engine/input/Input.h"

namespace tilvo {

using engine::Log;

void ViewShortcuts::Start() {
    shortcuts.reserve(maxShortcuts);
    for (int i = 0; i < maxShortcuts; ++i) shortcuts.emplace_back();
}

void ViewShortcuts::Update() {
    const engine::Input* input = engine::Input::Current();
    if (!input) return;
    for (int digit = 0; digit <= 9; ++digit) {
        // The lowest digit pressed this frame wins, and the return below drops the others.
        if (!input->GetKeyDown(engine::AlphaKey(digit))) continue;
        if (input->GetKey(modifier)) {
            UpdateShortcut(digit);
        } else {
            RestoreShortcut(digit);
        }
        return;
    }
}

void ViewShortcuts::UpdateShortcut(int index) {
    // A missing Control is refused here too, under the same log message as a bad index.
    if (index < 0 || index >= maxShortcuts || index >= static_cast<int>(shortcuts.size()) || !Control) {
        Log::InfoText("Index out of bounds: " + std::to_string(index));
        return;
    }
    const ViewData view = Control->GetViewData();
    shortcuts[static_cast<std::size_t>(index)].position = view.position;
    shortcuts[static_cast<std::size_t>(index)].angles = view.angles;
    Log::InfoText("Setting shortcut " + std::to_string(index));
}

void ViewShortcuts::RestoreShortcut(int index) {
    if (index < 0 || index >= maxShortcuts || index >= static_cast<int>(shortcuts.size()) || !Control) {
        Log::InfoText("Index out of bounds: " + std::to_string(index));
        return;
    }
    // A slot that was never stored holds a default ViewData, so restoring it sends the target to
    // the origin with zero angles.
    Control->SetViewData(shortcuts[static_cast<std::size_t>(index)]);
    Log::InfoText("Restored shortcut: " + std::to_string(index));
}

}  // namespace tilvo
