// The scene component that runs the game: start-up, new and continued games, the two-tap
// match loop with its counters, score and messages (shown by its `GameHud`) and the game over.
#pragma once

#include "board/BoardHelper.h"
#include "board/BoardInteraction.h"
#include "assets/BoardCatalogue.h"
#include "backend/DailyChallenge.h"
#include "engine/scene/Component.h"
#include "engine/scene/MathTypes.h"
#include "engine/ui/TextLabel.h"
#include "identity/AppleListener.h"
#include "identity/FBListener.h"
#include "identity/GoogleListener.h"
#include "identity/SignInService.h"
#include "model/GameResult.h"
#include "model/GameState.h"
#include "game/GameHud.h"
#include "game/ScoringSystem.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tilvo {

class AudioManager;
class GameData;
class IdentityManager;
class ScreenManager;
class ThemeManager;
class VFXManager;

class GameManager : public engine::Component, public FBListener, public GoogleListener, public AppleListener {
public:
    GameManager();
    ~GameManager() override;

    // Authored with the scene.
    engine::Transform* BoardParent = nullptr;
    std::shared_ptr<const BoardCatalogue> Boards;  // handed over by the scene composition

    AudioManager* audioManager = nullptr;
    IdentityManager* identityManager = nullptr;
    VFXManager* vfxManager = nullptr;
    ThemeManager* themeManager = nullptr;
    ScreenManager* screenManager = nullptr;

    GameFinishedEvent GameFinished;  // once per finished game, before the game over screen is pushed

    bool enableCheats = false;
    bool forceTutorial = false;

    // The in-game display; the counters below keep the game record and forward to it.
    GameHud& Hud() const { return *_hud; }

    // Match loop.
    void PieceSelected(engine::GameObject& obj);
    void CheckForPieceMatch();
    void SetAttempts(int attempts);
    void SetMatches(int matches);
    void SetScore(int old_score, int new_score);
    ScoringSystem::ScoreData UpdateScore();
    bool CheckGameOver() const;
    void UpdateTimeElpased();
    void ShowInGameMessage(const std::string& message);
    void DoRandomMatch();

    // Lifecycle.
    const BoardSO* GetBoardSO(const std::string& boardId) const;
    void GotoMainMenu();
    void StartSelection();
    void StartGame();
    // Today's deal of `boardId` in its own record: a game of another mode in progress waits.
    void StartDailyGame(const std::string& boardId);
    static bool IsGameInProgress(const GameData& game);
    void BeginGameOver();
    void PlayAgain();
    void CloseGameOver();
    void GameOverDone();
    void AbandonGame();
    void Quit();

    // Command handlers: the screens' buttons are wired to these.
    void OnClickMainMenuPlay();
    void OnClickMainMenuDaily();    // the daily card's board
    void OnClickDailyLeaderboard();  // the day's leaderboard of the daily card's board
    void OnClickSelectionUIStart();
    void OnClickOptions();
    void OnClickOptionsClose();
    void OnClickDebug();
    void OnClickDebugClose();
    void OnClickGetThemes();
    void OnClickLeaderboard();
    void OnClickLeaderboardClose();
    void OnClickAbout();
    void OnClickAboutClose();
    void OnClickMyScores();
    void CloseMyScores();
    void OnClickQuitGame();
    void OnClickRestoreScores();
    void OnClickMainMenuTest();
    void OnClickDebugTest();
    void OnClickFBLogin();
    void OnClickGoogleLogin();
    void OnClickAppleLogin();
    void OpenWebsite(const std::string& url);

    // Sign-in listener: a successful sign-in is copied into the save, then linked with the backend.
    void OnFBInitDone(bool error) override;
    void OnFBLoginStart() override {}
    void OnFBLoginDone(bool error) override;
    void OnFBLinkStart() override {}
    void OnFBLinkDone(bool) override {}
    void OnGoogleInitDone(bool error) override;
    void OnGoogleLoginStart() override {}
    void OnGoogleLoginDone(bool error) override;
    void OnGoogleLinkStart() override {}
    void OnGoogleLinkDone(bool) override {}
    void OnAppleInitDone(bool error) override;
    void OnAppleLoginStart() override {}
    void OnAppleLoginDone(bool error) override;
    void OnAppleLinkStart() override {}
    void OnAppleLinkDone(bool) override {}

    // For tests and tools: start-up has reached the main menu; the state of the current game.
    bool StartUpDone() const { return _startUpDone; }
    BoardHelper* GetBoardHelper() const { return _boardHelper.get(); }
    BoardInteraction& GetBoardInteraction() { return *_boardInteraction; }
    GameData* GetGameData() const { return _gameData; }

protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnApplicationFocus(bool hasFocus) override;
    void OnApplicationPause(bool paused) override;
    void OnDestroy() override;

private:
    engine::Routine StartAfterSettings();
    engine::Routine MatchCheck();
    void DoOneOff();
    bool CreateOrContinueGame();  // false: no board could be made ready; the player is back in the menus
    int PicturesNeeded(const BoardSO& board, bool continued) const;
    void LeaveUnplayableGame(bool continued, bool restorable);
    void UseRegularGame();  // the record Play and the selection play: the daily game waits apart
    void HandleGameOver();
    void HideIngameUI();
    void ShowIngameUI();
    void Cheats();
    void OnClickSignIn(SignInService service);
    void OnSignInInitDone(SignInService service, bool error);
    void OnSignInLoginDone(SignInService service, bool error);

    std::unique_ptr<GameHud> _hud;
    std::unique_ptr<BoardHelper> _boardHelper;
    std::unique_ptr<BoardInteraction> _boardInteraction;
    GameState* _gameState;
    GameData* _gameData = nullptr;
    GameState::GameStates _lastState = GameState::GameStates::MainMenu;
    bool _startUpDone = false;
    std::optional<DailyChallenge::Deal> _dailyDeal;  // the deal a new daily game is dealt from
    bool _dailyEntry = false;                        // the daily game that ended was the day's entry
    std::uint64_t _gameSerial = 0;  // changes when a game starts or is abandoned; a waiting check compares it
};

}  // namespace tilvo
