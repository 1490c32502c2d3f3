// Until the menus exist, the game goes straight from start-up into a game and, after a game
// over, records it, shows the result in a message box and starts the next once it is closed.
// F9 opens a sample yes/no dialog (what the dialog test scene will do). This is the one piece of the temporary flow; the menus
// replace it.
#pragma once

#include "app/GameComposition.h"
#include "engine/scene/Component.h"

#include <cstddef>
#include <memory>

namespace tilvo {

class GameManager;
class ScreenManager;
class ThemeSO;

class QuickStart : public engine::Component {
public:
    GameManager* gameManager = nullptr;
    ScreenManager* screenManager = nullptr;

    // The theme the temporary flow plays: `pictures` generated pictures.
    static std::shared_ptr<ThemeSO> PlaceholderTheme(int pictures);

protected:
    void Update() override;

private:
    std::size_t _seen = 0;  // screen requests already answered
};

// The game scene with the quick start and a placeholder theme that fills the largest board.
GameScene ComposeQuickStartScene(engine::Scene& scene, std::vector<std::shared_ptr<BoardSO>> boards);

}  // namespace tilvo
