/*
 * Reaches into the topmost open dialog for tests; the text reader and the button press both go
 * through the one lookup, so they agree on which dialog is meant.
 */
#include "OpenDialog.h"

#include "engine/ui/Button.h"
#include "engine/ui/TextLabel.h"
#include "ui/DialogManager.h"
#include "ui/ScreenManager.h"

#include <gtest/gtest.h>

namespace tilvo::testing {

engine::GameObject* OpenDialogPart(const GameScene& game, const std::string& path) {
    engine::GameObject& canvas = game.screenManager->dialogManager->canvas->GetGameObject();
    // Goes from the last child, the topmost, to the first. The test comes before the decrement, so
    // the unsigned index is 2, 1, 0 for three children and an empty canvas is skipped.
    for (std::size_t i = canvas.ChildCount(); i-- > 0;) {
        engine::GameObject& dialog = canvas.Child(i);
        if (!dialog.ActiveSelf()) continue;
        if (engine::GameObject* part = dialog.Find(path)) return part;
    }
    return nullptr;
}

std::string OpenDialogText(const GameScene& game, const std::string& path) {
    engine::GameObject* part = OpenDialogPart(game, path);
    return part ? part->GetComponent<engine::TextLabel>()->Text() : "(no dialog)";
}

void AnswerOpenDialog(const GameScene& game, engine::HeadlessPlayer& player, const std::string& button) {
    engine::GameObject* part = OpenDialogPart(game, button);
    ASSERT_NE(part, nullptr) << button;
    part->GetComponent<engine::Button>()->onClick.Invoke();
    player.RunFor(0.6f);
}

}  // namespace tilvo::testing
