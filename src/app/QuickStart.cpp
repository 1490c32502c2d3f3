#include "app/QuickStart.h"

#include "app/TestTheme.h"
#include "backend/TilvoUtilities.h"
#include "board/BoardSO.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/scene/Scene.h"
#include "game/GameData.h"
#include "game/GameManager.h"
#include "game/GameMaster.h"
#include "game/GameStatsManager.h"
#include "persistence/SaveManager.h"
#include "themes/ThemeManager.h"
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

GameScene ComposeQuickStartScene(engine::Scene& scene, std::vector<std::shared_ptr<BoardSO>> boards, int placeholderPictures) {
    std::vector<std::shared_ptr<ThemeSO>> themes;
    if (placeholderPictures > 0) themes.push_back(QuickStart::PlaceholderTheme(placeholderPictures));
    GameScene game = ComposeGameScene(scene, std::move(themes), std::move(boards));
    auto& quickStart = scene.CreateObject("QuickStart").AddComponent<QuickStart>();
    quickStart.gameManager = game.gameManager;
    quickStart.screenManager = game.screenManager;
    quickStart.themeManager = game.themeManager;
    return game;
}

bool QuickStart::ThemeReady() const {
    if (!themeManager) return true;
    const std::string& wanted = SaveManager::Current().GetRemoteData().User->lastThemeId;
    return themeManager->ThemesSO.contains(wanted) || themeManager->ThemesSO.contains(GameMaster::default_theme_id);
}

void QuickStart::Update() {
    if (!gameManager || !screenManager) return;
    // Developer key, as the dialog test scene will have it: a yes/no dialog over the game.
    if (const engine::Input* input = engine::Input::Current(); input && input->GetKeyDown(engine::KeyCode::F9))
        screenManager->PushYesNoDialog("Alert", "Are you sure you want\nto abandon your progress\nand start over?",
                                       [](int button) { engine::Log::Info("Dialog answered {0}", button); });
    if (_startWaiting && ThemeReady()) {
        _startWaiting = false;
        gameManager->StartGame();
    }
    const auto& requests = screenManager->Requests();
    while (_seen < requests.size()) {
        const std::string request = requests[_seen++];
        if (request == "PushMainMenu") {
            _startWaiting = true;
        } else if (request == "PushGameOver") {
            // What the game over screen will do: record the game, reset the record, save.
            GameData& game = *gameManager->GetGameData();
            GameStatsManager::Current().OnGameCompleted(game.boardId, game.mode, game.themeId, game.score, game.elapsedTime,
                                                        game.moves, game.bestMatchStreak, false);
            const std::string result = "Score: " + std::to_string(game.score) + "\nTime: " +
                                       TilvoUtilities::FormatElapsedTime(game.elapsedTime) + "\nMoves: " + std::to_string(game.moves);
            game.Reset();
            SaveManager::Current().Save(SaveManager::SAVE_NAME);
            // The result stays up until the player dismisses it; then the next game begins.
            const auto manager = gameManager->GetHandleAs<GameManager>();
            auto next = [manager](int) {
                if (GameManager* target = manager.Get()) target->GameOverDone();
            };
            if (screenManager->dialogManager) {
                screenManager->PushMessageBox("Well done!", result, next);
            } else {
                next(0);
            }
        }
    }
}

}  // namespace tilvo
