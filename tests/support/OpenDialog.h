// The dialog a player sees on top, as tests reach into it: its parts by path, their text, and a
// press of one of its buttons.
#pragma once

#include "app/GameComposition.h"
#include "engine/scene/HeadlessPlayer.h"

#include <string>

namespace tilvo::testing {

// The part at `path` of the topmost active dialog that has one, or null.
engine::GameObject* OpenDialogPart(const GameScene& game, const std::string& path);
// That part's label text, or "(no dialog)".
std::string OpenDialogText(const GameScene& game, const std::string& path);
// Presses the dialog's button at `path` and waits out the dialog's zoom; fails the test without one.
void AnswerOpenDialog(const GameScene& game, engine::HeadlessPlayer& player, const std::string& button);

}  // namespace tilvo::testing
