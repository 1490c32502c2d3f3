#include "app/QuickStart.h"

#include "app/TestTheme.h"
#include "board/BoardSO.h"
#include "engine/scene/Scene.h"
#include "game/GameData.h"
#include "game/GameManager.h"
#include "game/GameMaster.h"
#include "game/GameStatsManager.h"
#include "persistence/SaveManager.h"
#include "themes/ThemeSO.h"
#include "ui/ScreenManager.h"

#include <algorithm>

namespace tilvo {

std::shared_ptr<ThemeSO> QuickStart::PlaceholderTheme(int pictures) {
    auto theme = std::make_shared<ThemeSO>();
    theme->ThemeId = GameMaster::default_theme_id;
    theme->AssetName = "Placeholder";
    theme->Name = "Placeholder";
    theme->Description = "Generated pictures";
    theme->Pictures = GenerateTestTheme(pictures);
    return theme;
}

GameScene ComposeQuickStartScene(engine::Scene& scene, std::vector<std::shared_ptr<BoardSO>> boards) {
    int pictures = 0;
    for (const auto& board : boards) pictures = std::max(pictures, board->MatchCount());
    GameScene game = ComposeGameScene(scene, {QuickStart::PlaceholderTheme(pictures)}, std::move(boards));
    auto& quickStart = scene.CreateObject("QuickStart").AddComponent<QuickStart>();
    quickStart.gameManager = game.gameManager;
    quickStart.screenManager = game.screenManager;
    return game;
}

void QuickStart::Update() {
    if (!gameManager || !screenManager) return;
    const auto& requests = screenManager->Requests();
    while (_seen < requests.size()) {
        const std::string request = requests[_seen++];
        if (request == "PushMainMenu") {
            gameManager->StartGame();
        } else if (request == "PushGameOver") {
            // What the game over screen will do: record the game, reset the record, save.
            GameData& game = *gameManager->GetGameData();
            GameStatsManager::Current().OnGameCompleted(game.boardId, game.mode, game.themeId, game.score, game.elapsedTime,
                                                        game.moves, game.bestMatchStreak, false);
            game.Reset();
            SaveManager::Current().Save(SaveManager::SAVE_NAME);
            gameManager->GameOverDone();
        }
    }
}

}  // namespace tilvo
