// Where the player chooses the board and the picture theme of a new game.
#pragma once

#include "ui/BaseScreen.h"

#include <string>

namespace tilvo {

class SelectionScreen2 : public BaseScreen {
public:
    std::string activeBoardName;  // id of the active board (empty when none)
    std::string activeThemeId;    // id of the active theme (empty when none)

    std::string ClassName() const override { return "SelectionScreen2"; }

    std::string GetBoardName() const { return activeBoardName; }
    std::string GetThemeId() const { return activeThemeId; }
};

}  // namespace tilvo
