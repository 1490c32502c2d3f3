// Until the menus exist, the game goes straight from start-up into a game and, after a game
// over, records it, shows the result in a message box and starts the next once it is closed.
// F9 opens a sample yes/no dialog (what the dialog test scene will do). This is the one piece
// of the temporary flow; the menus replace it.
#pragma once

#include "app/GameComposition.h"
#include "engine/scene/Component.h"
#include "model/GameResult.h"

#include <cstddef>
#include <memory>

namespace tilvo {

class GameManager;
class ScreenManager;
class ThemeManager;
class ThemeSO;

class QuickStart : public engine::Component {
public:
    GameManager* gameManager = nullptr;
    ScreenManager* screenManager = nullptr;
    ThemeManager* themeManager = nullptr;

    // The theme the temporary flow plays: `pictures` generated pictures.
    static std::shared_ptr<ThemeSO> PlaceholderTheme(int pictures);

protected:
    void Start() override;
    void Update() override;

private:
    bool ThemeReady() const;
    void ShowResult(const GameResult& result);
};

// The game scene with the quick start. With `placeholderPictures` > 0 it plays a generated theme
// of that many pictures instead of the catalogue's themes (checks and benchmarks of big boards).
GameScene ComposeQuickStartScene(engine::Scene& scene, std::vector<std::shared_ptr<BoardSO>> boards, int placeholderPictures = 0);

}  // namespace tilvo
