/*
 * Plays game after game without menus. Update starts a game when the state is MainMenu, start-up
 * is done and a theme is loaded; the listener added in Start passes each finished game to
 * ShowResult, which records and saves it, then shows the result. Closing that box calls
 * GameOverDone. The composing function fills in the pointers, and `gameManager` must be set before
 * Start runs, or no listener is added.
 */
#include "app/QuickStart.h"

#include "app/TestTheme.h"
#include "backend/TilvoUtilities.h"
#include "assets/BoardSO.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/scene/Scene.h"
#include "model/GameData.h"
#include "game/GameManager.h"
#include "model/GameMaster.h"
#include "model/GameState.h"
#include "stats/GameStatsManager.h"
#include "persistence/SaveManager.h"
#include "themes/ThemeManager.h"
#include "assets/ThemeSO.h"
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
    // With a count of 0 the list stays empty, and ComposeGameScene gets no themes from here.
    if (placeholderPictures > 0) themes.push_back(QuickStart::PlaceholderTheme(placeholderPictures));
    GameScene game = ComposeGameScene(scene, std::move(themes), std::move(boards));
    auto& quickStart = scene.CreateObject("QuickStart").AddComponent<QuickStart>();
    quickStart.gameManager = game.gameManager;
    quickStart.screenManager = game.screenManager;
    quickStart.themeManager = game.themeManager;
    return game;
}

// Without a theme manager there is nothing to wait for. Otherwise either the player's last theme
// or the default one is enough, so a last theme that never loads doesn't block the start once the
// default is there.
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
    // The main menu stands for "start a game": once start-up is through and the theme has loaded.
    if (gameManager->StartUpDone() && GameState::Current().State == GameState::GameStates::MainMenu && ThemeReady())
        gameManager->StartGame();
}

void QuickStart::Start() {
    if (!gameManager) return;
    // What the game over screen will do: record the game, reset the record, save.
    const auto self = GetHandleAs<QuickStart>();
    // The listener holds a handle instead of `this`, so a result that arrives after this component
    // is gone is ignored.
    gameManager->GameFinished.AddListener([self](const GameResult& result) {
        if (QuickStart* quickStart = self.Get()) quickStart->ShowResult(result);
    });
}

void QuickStart::ShowResult(const GameResult& result) {
    GameStatsManager::Current().OnGameCompleted(result.boardId, result.mode, result.themeId, result.score, result.elapsedTime,
                                                result.moves, result.bestMatchStreak, false);
    const std::string text = "Score: " + std::to_string(result.score) + "\nTime: " +
                             TilvoUtilities::FormatElapsedTime(result.elapsedTime) + "\nMoves: " + std::to_string(result.moves);
    // Reset comes after the statistics call and before Save, so the file is written with the game
    // counted and its record already cleared.
    gameManager->GetGameData()->Reset();
    SaveManager::Current().Save(SaveManager::SAVE_NAME);
    // The result stays up until the player dismisses it; then the next game begins.
    const auto manager = gameManager->GetHandleAs<GameManager>();
    // The box may be closed much later, so the manager is looked up through its handle at that
    // moment. Whichever button closes it, the answer is the same.
    auto next = [manager](int) {
        if (GameManager* target = manager.Get()) target->GameOverDone();
    };
    if (screenManager && screenManager->dialogManager) {
        screenManager->PushMessageBox("Well done!", text, next);
    } else {
        // With no dialog to close, nothing else would call GameOverDone, so the flow moves on at
        // once.
        next(0);
    }
}

}  // namespace tilvo
