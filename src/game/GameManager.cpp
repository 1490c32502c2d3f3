// [SECTION] start-up and app events  [SECTION] games  [SECTION] match loop  [SECTION] display
// [SECTION] developer shortcuts  [SECTION] command handlers  [SECTION] sign-in callbacks
#include "game/GameManager.h"

#include "BuildSettings.h"
#include "analytics/TilvoAnalytics.h"
#include "audio/AudioManager.h"
#include "backend/Environment.h"
#include "backend/TilvoApi.h"
#include "backend/TilvoUser.h"
#include "backend/TilvoUtilities.h"
#include "backend/UserUtils.h"
#include "board/PieceHelper.h"
#include "board/VFXManager.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Platform.h"
#include "engine/input/Input.h"
#include "engine/core/Time.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/tween/Tweens.h"
#include "model/GameData.h"
#include "model/GameMaster.h"
#include "model/GameStats.h"
#include "stats/GameStatsManager.h"
#include "identity/IdentityManager.h"
#include "persistence/SaveManager.h"
#include "persistence/SocialData.h"
#include "persistence/UserData.h"
#include "rules/DailyDeal.h"
#include "screens/GameOverScreen.h"
#include "screens/LeaderboardScreen.h"
#include "screens/MainMenuScreen.h"
#include "screens/SelectionScreen2.h"
#include "themes/ThemeManager.h"
#include "ui/ScreenManager.h"

#include <algorithm>
#include <utility>

namespace tilvo {

using engine::Log;
using RunStates = GameState::RunStates;
using GameStates = GameState::GameStates;

namespace {
constexpr std::string_view SaveName = SaveManager::SAVE_NAME;
}  // namespace

GameManager::GameManager() : _hud(std::make_unique<GameHud>()), _boardInteraction(std::make_unique<BoardInteraction>()), _gameState(&GameState::Current()) {}

GameManager::~GameManager() = default;

// ---------------------------------------------------------------- [SECTION] start-up and app events
void GameManager::Awake() {
    Log::Info("AWAKE GameManager...");
    Environment::Current().Dump();
    engine::GameObject& self = GetGameObject();
    // These components may be absent. Uses of the audio, identity, theme and screen managers in
    // the methods below test for null first, and new code has to do the same.
    audioManager = self.GetComponent<AudioManager>();
    identityManager = self.GetComponent<IdentityManager>();
    themeManager = self.GetComponent<ThemeManager>();
    vfxManager = self.GetComponent<VFXManager>();
    screenManager = GetScene().FindObjectOfType<ScreenManager>(true);
    GameMaster::Init();
}

void GameManager::Start() {
    Log::Info("START GameManager...");
    engine::Random::InitState(static_cast<std::uint32_t>(engine::Clock::UtcNowTicks() & 0xFFFFFFFF));
    _hud->RememberMessagePosition();
    _gameData = SaveManager::Current().GetLocalData().Game.get();
    StartRoutine(StartAfterSettings());
}

engine::Routine GameManager::StartAfterSettings() {
    while (!GameSettings::Current().remoteReady) {
        Log::Info("Waiting for Remote Config to load...");
        co_await engine::WaitForSeconds{0.2f};
    }
    Log::Info("Waiting is over; Proceeding with RealStart...");
    DoOneOff();
    TilvoApi::Current().Init();
    TilvoAnalytics::Current().AppStart();
    if (identityManager) {
        identityManager->Init();
        identityManager->AddFBListener(this);
        if (engine::Platform::IsIOS()) identityManager->AddAppleListener(this);
        if (engine::Platform::IsAndroid()) identityManager->AddGoogleListener(this);
    }
    if (themeManager) {
        themeManager->CollectThemes();
        themeManager->RetrieveThemeList();
    }
    DailyChallenge::Current().Retrieve();
    TilvoUser::Current().Signin();
    _startUpDone = true;
    GotoMainMenu();
    if (SaveManager::Current().TakeDamagedNotice() && screenManager) {
        screenManager->PushMessageBox("Saved Progress", "Your saved progress could not be read.\nA copy was kept; the game starts afresh.",
                                      nullptr);
    }
}

void GameManager::DoOneOff() { SaveManager::Current(); }

// A mobile system may end an app in the background without another call, so losing focus and being
// paused are both taken as the moment to save. Gaining focus or resuming writes nothing.
void GameManager::OnApplicationFocus(bool hasFocus) {
    if (!hasFocus) SaveManager::Current().Save(SaveName);
}

void GameManager::OnApplicationPause(bool paused) {
    if (paused) SaveManager::Current().Save(SaveName);
}

void GameManager::OnDestroy() {
    // Signing off comes before the save, so anything it changes in the save data still reaches the
    // disk.
    TilvoUser::Current().SignOff();
    SaveManager::Current().Save(SaveName);
}

// ---------------------------------------------------------------- [SECTION] games
const BoardSO* GameManager::GetBoardSO(const std::string& boardId) const {
    // Null without a board list; CreateOrContinueGame then leaves for the menus instead of
    // dealing.
    return Boards ? Boards->FindOrFirst(boardId) : nullptr;
}

void GameManager::UseRegularGame() { _gameData = SaveManager::Current().GetLocalData().Game.get(); }

void GameManager::GotoMainMenu() {
    Log::Info("GotoMainMenu()");
    UseRegularGame();
    HideIngameUI();
    _gameState->State = GameStates::MainMenu;
    if (audioManager) audioManager->AdjustMusic();
    if (screenManager) screenManager->PushMainMenu();
}

void GameManager::StartSelection() {
    Log::Info("Start Selection for Game");
    UseRegularGame();
    _gameState->State = GameStates::Selection;
    if (screenManager) screenManager->PushSelection2();
}

void GameManager::HideIngameUI() {
    Log::Info("GAMEMGR Hiding Ingame UI");
    _hud->Hide();
}

void GameManager::ShowIngameUI() {
    Log::Info("GAMEMGR Showing Ingame UI");
    _hud->Show();
}

bool GameManager::IsGameInProgress(const GameData& game) {
    // A board that was dealt but never played on is not worth resuming, so at least one move or
    // match is required. The test for pieces keeps a finished game out: BeginGameOver empties them
    // but leaves, say, 12 moves in the counters.
    return game.pieces && !game.pieces->Empty() && (game.moves > 0 || game.matches > 0);
}

void GameManager::StartGame() {
    if (!CreateOrContinueGame()) return;  // the player is back in the menus
    _gameState->State = GameStates::Running;
    // Holds for a resumed game too: a single piece opened before leaving is not carried over, and
    // the next tap counts as a first selection.
    _gameState->RunState = RunStates::WaitingFirstSelection;
    if (audioManager) audioManager->AdjustMusic();
    ShowIngameUI();
}

// The number of pictures a theme must offer. Picture indices start at 0, hence the + 1: a board of
// 12 matches whose saved deal uses index 14 needs 15 pictures, and one whose highest index is 11
// needs 12.
int GameManager::PicturesNeeded(const BoardSO& board, bool continued) const {
    int needed = board.MatchCount();
    // A saved game also needs every picture it was dealt.
    if (continued && _gameData->pieces)
        for (const auto& [name, piece] : *_gameData->pieces) needed = std::max(needed, piece.pictureIndex + 1);
    return needed;
}

bool GameManager::CreateOrContinueGame() {
    if (!_gameData) _gameData = SaveManager::Current().GetLocalData().Game.get();
    ++_gameSerial;  // a match check still waiting belongs to an earlier game
    const std::optional<DailyChallenge::Deal> deal = std::exchange(_dailyDeal, std::nullopt);  // for this start only
    const bool continued = IsGameInProgress(*_gameData);
    if (continued) {
        Log::Info("Resuming game in progress...");
    } else {
        Log::Info("Starting new game...");
        _gameData->Reset();
        _gameState->State = GameStates::MainMenu;
        _gameState->RunState = RunStates::WaitingFirstSelection;
        if (deal) {
            _gameData->boardId = deal->boardId;
            _gameData->themeId = deal->themeId;
            _gameData->mode = std::string(rules::DailyDeal::MODE);
            DailyChallenge::Current().SetGameDate(deal->date);
        } else if (forceTutorial) {
            Log::Info("CHEAT: Forcing tutorial");
            _gameData->boardId = GameMaster::GetTutorialBoard();
        } else {
            const UserData& user = *SaveManager::Current().GetRemoteData().User;
            _gameData->boardId = user.lastBoard;
            _gameData->themeId = user.lastThemeId;
        }
    }

    const BoardSO* board = GetBoardSO(_gameData->boardId);
    if (continued && board && themeManager &&
        themeManager->GetAvailability(_gameData->themeId).State == ThemeManager::Availability::States::Downloading) {
        // Its pictures are on their way (from the cache, or downloading): the game waits for them.
        Log::InfoText("GAMEMGR Theme " + _gameData->themeId + " is still on its way; the saved game waits for it");
        LeaveUnplayableGame(continued, true);
        if (screenManager) {
            const auto name = themeManager->GetThemeName(_gameData->themeId);
            screenManager->PushMessageBox(
                "Please Wait", (name ? *name : _gameData->themeId) + " is still loading.\nYour game goes on as soon as it is here.", nullptr);
        }
        return false;
    }
    // A new game is dealt from the theme the player picked or not at all; a saved game whose theme
    // is gone or smaller now goes on with another that has every picture it was dealt.
    const int pictures = board ? PicturesNeeded(*board, continued) : 0;
    const std::shared_ptr<ThemeSO> theme = !board || !themeManager ? nullptr
                                           : continued              ? themeManager->GetStandInThemeSO(*board, _gameData->themeId, pictures)
                                                                    : themeManager->GetPlayableThemeSO(_gameData->themeId, pictures);
    if (!board || !theme) {
        if (continued || !board) {
            Log::Error("GAMEMGR No theme can deal board {0}; the game does not start", _gameData->boardId);
        } else {
            Log::Error("GAMEMGR Theme {0} cannot deal board {1}; the game does not start", _gameData->themeId, _gameData->boardId);
        }
        LeaveUnplayableGame(continued, true);
        return false;
    }
    _gameData->themeId = theme->ThemeId;

    engine::GameObject& boardObject = GetScene().Instantiate(board->Board, BoardParent);
    _boardInteraction->StartGame(BoardParent, boardObject);
    if (continued) {
        _boardHelper = std::make_unique<BoardHelper>(*board, boardObject, *theme, *_gameData);
    } else if (deal) {
        _boardHelper = std::make_unique<BoardHelper>(*board, boardObject, *theme, *_gameData, deal->seed);
    } else {
        _boardHelper = std::make_unique<BoardHelper>(*board, boardObject, *theme);
    }
    if (!_boardHelper->Ready()) {
        // Every piece would show picture 0 and any two taps would match.
        Log::Error("GAMEMGR Board {0} with theme {1} could not be {2}; the game does not start", _gameData->boardId,
                   _gameData->themeId, continued ? "restored" : "dealt");
        LeaveUnplayableGame(continued, false);
        return false;
    }

    if (continued) {
        TilvoAnalytics::Current().GameResume(_gameData->boardId, _gameData->themeId, _gameData->mode);
    } else {
        Log::Info("Total Matches: {0}", board->MatchCount());
        _gameData->totalMatches = board->MatchCount();
        // Counted once the board is dealt: a game that never reached the screen was not started.
        GameStatsManager::Current().OnGameStarted(_gameData->boardId, _gameData->mode, _gameData->themeId);
        SaveManager::Current().SaveRemoteData(SaveName);
        TilvoAnalytics::Current().GameStart(_gameData->boardId, _gameData->themeId, _gameData->mode);
    }
    SetMatches(_gameData->matches);
    SetAttempts(_gameData->moves);
    SetScore(_gameData->score, _gameData->score);
    if (continued && _gameData->matches == _gameData->totalMatches) BeginGameOver();
    return true;
}

void GameManager::LeaveUnplayableGame(bool continued, bool restorable) {
    _boardHelper.reset();
    _boardInteraction->EndGame();
    // A new game's partial deal, or a saved game that no content can restore, is dropped; a saved
    // game that only waits for its theme to load is kept for the next play.
    const bool daily = _gameData->mode == rules::DailyDeal::MODE;
    if (!continued || !restorable) _gameData->Reset();
    GotoMainMenu();
    if (!continued && !daily) StartSelection();  // back to the choice the player just made
}

void GameManager::BeginGameOver() {
    // Without its pieces the finished game can never be continued, so it cannot end a second time
    // and keep or send its result again: the result and the record go to disk in the one local
    // save below (or in the one that keeps the result). The counters stay for the game over screen.
    // The completed game is counted now too, not when the screen opens: an app closed during the
    // effect would otherwise lose it from the statistics on the device.
    if (_gameData->pieces) _gameData->pieces->Clear();
    const bool daily = _gameData->mode == rules::DailyDeal::MODE;
    if (daily) _dailyEntry = DailyChallenge::Current().RecordFinish(DailyChallenge::Current().GameDate(), _gameData->boardId, _gameData->score);
    GameStatsManager::Current().OnGameCompleted(_gameData->boardId, _gameData->mode, _gameData->themeId, _gameData->score,
                                                _gameData->elapsedTime, _gameData->moves, _gameData->bestMatchStreak, false);
    SaveManager& saves = SaveManager::Current();
    const std::size_t kept = saves.GetLocalData().Scores.size();
    TilvoUser::Current().SaveScore(*_gameData);
    if (saves.GetLocalData().Scores.size() == kept) saves.SaveLocalData(SaveName);
    saves.SaveRemoteData(SaveName);
    TilvoAnalytics::Current().GameEnd(_gameData->boardId, _gameData->themeId, _gameData->mode, _gameData->elapsedTime,
                                      _gameData->matches, _gameData->moves, _gameData->score, _gameData->bestMatchStreak);
    _gameState->State = GameStates::GameOver;
    if (audioManager) audioManager->Fire(AudioManager::AudioActions::Audio_GameOver);
    // The board may outlive this component only by a frame; the handle keeps the callback safe.
    auto self = GetHandleAs<GameManager>();
    _boardInteraction->GameOverFx([self] {
        if (GameManager* manager = self.Get()) manager->HandleGameOver();
    });
}

void GameManager::HandleGameOver() {
    Log::Info("HandleGameOver GameOver time!");
    _gameState->State = GameStates::GameOver;
    _boardInteraction->EndGame();
    HideIngameUI();
    GameFinished.Invoke(GameResult{_gameData->boardId, _gameData->mode, _gameData->themeId, _gameData->score,
                                   _gameData->elapsedTime, _gameData->moves, _gameData->bestMatchStreak});
    if (auto* over = screenManager ? dynamic_cast<GameOverScreen*>(screenManager->gameOverScreen) : nullptr) {
        over->Daily.reset();
        if (_gameData->mode == rules::DailyDeal::MODE)
            over->Daily = GameOverScreen::DailyResult{DailyChallenge::Current().GameDate(), _gameData->boardId, _dailyEntry};
    }
    if (screenManager) screenManager->PushGameOver();
}

void GameManager::PlayAgain() {
    // The game over screen has to come off first, because StartSelection() pushes its screen on
    // whatever is on top.
    if (screenManager) screenManager->Pop();
    StartSelection();
}

void GameManager::CloseGameOver() {
    if (screenManager) screenManager->Pop();
    GotoMainMenu();
}

void GameManager::GameOverDone() { GotoMainMenu(); }

void GameManager::AbandonGame() {
    Log::Info("Abandoning current game...");
    // A MatchCheck waiting out a mismatch compares this number when it wakes and gives up, so it
    // cannot close pieces or change streaks in the next game.
    ++_gameSerial;
    // The analytics and the statistics read the ids and counters of the abandoned game, so both
    // calls must come before Reset().
    TilvoAnalytics::Current().GameAbort(_gameData->boardId, _gameData->themeId, _gameData->mode, _gameData->elapsedTime,
                                        _gameData->matches, _gameData->moves, _gameData->score, _gameData->bestMatchStreak);
    GameStatsManager::Current().OnGameAbandoned(_gameData->boardId, _gameData->mode, _gameData->themeId);
    _gameData->Reset();
    SaveManager::Current().SaveRemoteData(SaveName);
    _boardInteraction->EndGame();
    HideIngameUI();
    GotoMainMenu();
}

void GameManager::Quit() {
    Log::Info("GAMEMGR Quit");
    engine::Platform::RequestQuit();
}

// ---------------------------------------------------------------- [SECTION] match loop
void GameManager::PieceSelected(engine::GameObject& obj) {
    Log::InfoText("Piece Selected: " + obj.Name());
    // Without a board no name is a piece of it: the same error as a name the board lacks.
    if (!_boardHelper) {
        Log::ErrorText("No piece named " + obj.Name() + " on the board");
        return;
    }
    PieceHelper* piece = _boardHelper->GetPieceHelper(obj.Name());
    if (!piece) return;
    // Without this test, a second tap on the first piece would pair it with itself, and equal
    // picture indices would count as a match.
    if (piece->IsOpen()) {
        Log::Info("Selected already open piece! Ignoring...");
        return;
    }
    // The run state goes from WaitingFirstSelection to WaitingSecondSelection to
    // WaitingSelectionMatch. MatchCheck then leads back to the first, directly after a match or
    // through WaitingFailedAttempt after a mismatch. Taps in the last two states end in the
    // warning below, so no third piece can open while a pair is being judged.
    if (_gameState->RunState == RunStates::WaitingSecondSelection) {
        _gameState->Piece2 = piece;
        // Set before the check starts: MatchCheck writes the next state itself, and an assignment
        // after the call could overwrite it.
        _gameState->RunState = RunStates::WaitingSelectionMatch;
        piece->DoOpen();
        CheckForPieceMatch();
    } else if (_gameState->RunState == RunStates::WaitingFirstSelection) {
        _gameState->Piece1 = piece;
        _gameState->RunState = RunStates::WaitingSecondSelection;
        piece->DoOpen();
    } else {
        Log::Warning("Ignoring Piece Selection in state: {0}", GameState::Name(_gameState->RunState));
    }
}

void GameManager::CheckForPieceMatch() { StartRoutine(MatchCheck()); }

engine::Routine GameManager::MatchCheck() {
    const std::uint64_t game = _gameSerial;
    SetAttempts(_gameData->moves + 1);
    PieceHelper* piece1 = _gameState->Piece1;
    PieceHelper* piece2 = _gameState->Piece2;
    if (piece1->GetPictureIndex() != piece2->GetPictureIndex()) {
        Log::Info("NOMATCH!");
        _gameState->RunState = RunStates::WaitingFailedAttempt;
        if (audioManager) audioManager->Fire(AudioManager::AudioActions::Audio_FailedMatch);
        // Seen as well as heard: once the second picture is up, both pieces shake their heads.
        const float up = GameSettings::Current().picture_reveal_duration;
        const float shake = std::max(0.15f, GameSettings::Current().mismatch_ui_delay - up - 0.05f);
        piece1->ShowMismatch(up, shake);
        piece2->ShowMismatch(up, shake);
        const auto first = piece1->GetHandleAs<PieceHelper>();
        const auto second = piece2->GetHandleAs<PieceHelper>();
        co_await engine::WaitForSeconds{GameSettings::Current().mismatch_ui_delay};
        // A game abandoned or replaced during the wait is gone; the next one is not this check's.
        if (game != _gameSerial) co_return;
        if (PieceHelper* p = first.Get()) p->DoClose();
        if (PieceHelper* p = second.Get()) p->DoClose();
        if (_gameData->matchStreak > 0) ShowInGameMessage("Match Streak Ended!");
        _gameData->matchStreak = 0;
        _gameData->mismatchStreak += 1;
        _gameState->RunState = RunStates::WaitingFirstSelection;
        SaveManager::Current().SaveRemoteData(SaveName);
        co_return;
    }

    Log::Info("We have a MATCH!");
    _gameData->UpdatePieceData(piece1->GetName(), true);
    _gameData->UpdatePieceData(piece2->GetName(), true);
    SetMatches(_gameData->matches + 1);
    _gameData->matchStreak += 1;
    if (_gameData->bestMatchStreak < _gameData->matchStreak) _gameData->bestMatchStreak = _gameData->matchStreak;
    _gameData->mismatchStreak = 0;
    const ScoringSystem::ScoreData score = UpdateScore();

    const GameStats& stats = GameStatsManager::Current().GetGameStats(_gameData->boardId, _gameData->mode, _gameData->themeId);
    std::string message = stats.BestScore < _gameData->score ? "New Best Score!\n" : "";
    if (_gameData->matchStreak == 1) {
        message += "New Match Streak!";
    } else if (_gameData->matchStreak >= 2) {
        message += fmt::format("Match Streak: {0}\nScore Bonus: {1}", _gameData->matchStreak, score.streakScore);
    }
    if (!message.empty()) ShowInGameMessage(message);
    if (audioManager) audioManager->Fire(AudioManager::AudioActions::Audio_Match);

    if (CheckGameOver()) {
        BeginGameOver();
    } else {
        _gameState->RunState = RunStates::WaitingFirstSelection;
    }
    SaveManager::Current().SaveRemoteData(SaveName);
}

void GameManager::DoRandomMatch() {
    // Requires that no piece is selected yet; otherwise the first call below would complete the
    // pair the player had begun.
    if (_gameState->State != GameStates::Running || _gameState->RunState != RunStates::WaitingFirstSelection) {
        Log::Info("CHEAT Random Match invalid in current state");
        return;
    }
    PieceHelper* first = _boardHelper ? _boardHelper->GetRandomFreePiece() : nullptr;
    if (!first) return;
    // Goes through PieceSelected like two taps, so moves, score, sound and saving follow the
    // normal path. The first call moves the run state on, which is what lets the second be taken
    // as the partner. If no partner is found, the first piece stays open and waits for a tap.
    PieceSelected(first->GetGameObject());
    if (PieceHelper* second = _boardHelper->GetMatchingPiece(*first)) PieceSelected(second->GetGameObject());
}

void GameManager::Update() {
    if (_gameState->State == GameStates::Running && _gameData) {
        _gameData->elapsedTime += engine::Time::DeltaTime();
        UpdateTimeElpased();
    }
    // Shortcuts that auto-play perfect games exist only in developer builds.
    if constexpr (build::DeveloperShortcuts) Cheats();
    if (_startUpDone && screenManager && SaveManager::Current().TakeUnsavedNotice()) {
        screenManager->PushMessageBox("Saved Progress",
                                      "Your progress cannot be saved on this device.\nThe game goes on, but what you play is kept only until it closes.",
                                      nullptr);
    }
}

// ---------------------------------------------------------------- [SECTION] display
void GameManager::SetAttempts(int attempts) {
    _gameData->moves = attempts;
    _hud->ShowAttempts(attempts);
}

void GameManager::SetMatches(int matches) {
    _gameData->matches = matches;
    _hud->ShowMatches(_gameData->matches, _gameData->totalMatches);
}

void GameManager::SetScore(int old_score, int new_score) { _hud->ShowScore(old_score, new_score); }

// GetScore yields what this match earned, not the new total: 300 points and a gain of 120 store
// 420, and the label counts from 300 to 420. The parts are returned so that MatchCheck can name
// the streak bonus.
ScoringSystem::ScoreData GameManager::UpdateScore() {
    const int old = _gameData->score;
    const ScoringSystem::ScoreData score = ScoringSystem::Current().GetScore(*_gameData);
    _gameData->score = old + score.TotalScore();
    SetScore(old, _gameData->score);
    return score;
}

// Matches rise by one per pair, so the count cannot jump past the total and equality is enough.
bool GameManager::CheckGameOver() const { return _gameData->matches == _gameData->totalMatches; }

void GameManager::UpdateTimeElpased() { _hud->ShowTimeElapsed(_gameData->elapsedTime); }

void GameManager::ShowInGameMessage(const std::string& message) { _hud->ShowMessage(message); }

// ---------------------------------------------------------------- [SECTION] developer shortcuts
void GameManager::Cheats() {
    const engine::Input* input = engine::Input::Current();
    if (!input) return;
    // This key is read before the enableCheats test, since it is the one that switches the others
    // on and off.
    if (input->GetKeyDown(engine::KeyCode::BackQuote)) {
        enableCheats = !enableCheats;
        Log::Info("CHEATS: {0}", enableCheats);
    }
    if (!enableCheats) return;
    if (input->GetKeyDown(engine::KeyCode::R)) {
        Log::Info("CHEAT: Random Match");
        DoRandomMatch();
    }
    if (input->GetKeyDown(engine::KeyCode::Q)) {
        Log::Info("CHEAT: EndGame");
        // Without a game on screen there is nothing to end.
        if (_gameState->State == GameStates::Running && _boardInteraction->Board()) BeginGameOver();
    }
    if (input->GetKeyDown(engine::KeyCode::S)) {
        Log::Info("CHEAT: FORCE SAVE");
        TilvoUser::Current().Save();
    }
    if (input->GetKeyDown(engine::KeyCode::T)) {
        // Takes effect at the next new game; a game in progress is resumed on its own board.
        forceTutorial = !forceTutorial;
        Log::Info("CHEAT: Tutorial: {0}", forceTutorial);
    }
}

// ---------------------------------------------------------------- [SECTION] command handlers
void GameManager::OnClickMainMenuPlay() {
    UseRegularGame();
    if (IsGameInProgress(*_gameData)) {
        // The game is played with no screen over it, as after the selection's start.
        if (screenManager && screenManager->Top() && screenManager->Top() == screenManager->GetMainMenuScreen()) screenManager->Pop();
        StartGame();
    } else {
        StartSelection();
    }
}

void GameManager::OnClickMainMenuDaily() {
    auto* menu = screenManager ? dynamic_cast<MainMenuScreen*>(screenManager->GetMainMenuScreen()) : nullptr;
    const std::string board = menu ? menu->DailyBoard() : std::string();
    if (board.empty()) {
        if (screenManager) screenManager->PushMessageBox("Daily", "Today's deal comes when you are online.", nullptr);
        return;
    }
    StartDailyGame(board);
}

void GameManager::StartDailyGame(const std::string& boardId) {
    DailyChallenge& daily = DailyChallenge::Current();
    const std::string today = DailyChallenge::Today();
    GameData& record = *SaveManager::Current().GetLocalData().DailyGame;
    // The daily game in progress goes on on its own board on its own day; the card offers today's.
    const std::string dealt = daily.GameDate();
    const bool goesOn = IsGameInProgress(record) && record.boardId == boardId && dealt == today;
    if (!goesOn) {
        std::optional<DailyChallenge::Deal> deal = daily.DealFor(today, boardId);
        if (!deal) {
            Log::WarningText("GAMEMGR No daily deal of " + boardId + " for " + today);
            if (screenManager) screenManager->PushMessageBox("Daily", "Today's deal comes when you are online.", nullptr);
            return;
        }
        if (IsGameInProgress(record)) {
            // Another board's or an older day's daily game gives way to this one.
            Log::InfoText("GAMEMGR The daily game of " + record.boardId + " gives way to " + boardId);
            GameStatsManager::Current().OnGameAbandoned(record.boardId, record.mode, record.themeId);
        }
        record.Reset();
        _dailyDeal = std::move(deal);
    }
    Log::InfoText("GAMEMGR DAILY " + boardId + " of " + today);
    _gameData = &record;
    if (screenManager && screenManager->Top() && screenManager->Top() == screenManager->GetMainMenuScreen()) screenManager->Pop();
    StartGame();
}

void GameManager::OnClickDailyLeaderboard() {
    if (!screenManager) return;
    auto* menu = dynamic_cast<MainMenuScreen*>(screenManager->GetMainMenuScreen());
    const std::string board = menu ? menu->DailyBoard() : std::string();
    screenManager->PushLeaderboard();
    auto* leaderboard = dynamic_cast<LeaderboardScreen*>(screenManager->leaderboardScreen);
    if (leaderboard && !board.empty()) leaderboard->ShowToday(board);
}

void GameManager::OnClickSelectionUIStart() {
    if (!screenManager) return;
    auto* selection = dynamic_cast<SelectionScreen2*>(screenManager->GetSelection2());
    // A theme not on the device is never stood in for: the player stays and is told why.
    if (selection && selection->HoldStart()) return;
    screenManager->Pop();
    screenManager->Pop();
    if (selection) {
        const std::string board = selection->GetBoardName();
        const std::string theme = selection->GetThemeId();
        Log::InfoText("GAMEMGR SELUISTART " + board + "/" + theme);
        UserData& user = *SaveManager::Current().GetRemoteData().User;
        user.lastBoard = board;
        user.lastThemeId = theme;
        SaveManager::Current().SaveRemoteData(SaveName);
    } else {
        // Without the screen there is no choice to read; the last one stays.
        Log::Warning("GAMEMGR SELUISTART without a selection screen; starting on the last choice");
    }
    StartGame();
}

void GameManager::OnClickOptions() {
    Log::Info("Options Clicked");
    // The game over screen arrives on its own when the effect ends: options opened now would be
    // left under it, holding the keys away from the next game.
    if (_gameState->State == GameStates::GameOver) {
        Log::Info("GAMEMGR The game is over; options stay closed");
        return;
    }
    _lastState = _gameState->State;
    const bool ingame = _gameState->State == GameStates::Running;
    if (ingame) {
        _gameState->State = GameStates::Paused;
        _boardInteraction->Pause();
    }
    if (screenManager) screenManager->PushOptions(ingame);
}

void GameManager::OnClickOptionsClose() {
    Log::Info("Close Options Clicked");
    if (screenManager) screenManager->Pop();
    SaveManager::Current().SaveLocalData(SaveName);
    _gameState->State = _lastState;
    // From the main menu no board was paused, so restoring the state is enough.
    if (_lastState == GameStates::MainMenu) return;
    if (_lastState == GameStates::Running) {
        _boardInteraction->Resume();
    } else {
        Log::Warning("Unexpected state {0} in options close", GameState::Name(_lastState));
    }
}

void GameManager::OnClickDebug() {
    Log::Info("Debug Clicked");
    if (screenManager) screenManager->PushDebug();
}

void GameManager::OnClickDebugClose() {
    Log::Info("Close Debug Clicked");
    if (screenManager) screenManager->Pop();
    // Opened from the options over a game, the game stays paused until the options close.
    if (screenManager && screenManager->optionsScreen && screenManager->Top() == screenManager->optionsScreen) return;
    _gameState->State = _lastState;
    if (_lastState == GameStates::Running) _boardInteraction->Resume();
}

void GameManager::OnClickGetThemes() {
    Log::Info("Get Themes...");
    if (!screenManager) return;
    std::vector<std::string> missing = themeManager ? themeManager->GetMissingThemes() : std::vector<std::string>{};
    if (missing.empty()) {
        screenManager->PushMessageBox("Info", "More themes will be available soon!", [](int) { Log::Info("Do nothing for now"); });
        return;
    }
    // The player asked for more: every theme that is not here yet starts coming, and the selection
    // opens on the first of them as it lists them, where each shows how far it has come.
    std::sort(missing.begin(), missing.end());
    Log::Info("GAMEMGR {0} themes are not on the device; fetching them", missing.size());
    // One that is only loading from the cache is here in a moment: the list opens on one that is not.
    const auto loading = [&](const std::string& id) {
        return themeManager->GetAvailability(id).State == ThemeManager::Availability::States::Downloading;
    };
    const auto notLoading = std::find_if_not(missing.begin(), missing.end(), loading);
    const std::string first = notLoading != missing.end() ? *notLoading : missing.front();
    std::vector<std::string> names;
    for (const std::string& id : missing) {
        themeManager->FetchTheme(id);
        const auto name = themeManager->GetThemeName(id);
        names.push_back(name ? *name : id);
    }
    auto* selection = dynamic_cast<SelectionScreen2*>(screenManager->GetSelection2());
    if ((_gameData && IsGameInProgress(*_gameData)) || !selection) {
        // The selection would start a new game over the one in progress: the themes come meanwhile.
        std::string list;
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (i > 0) list += i + 1 == names.size() ? " and " : i % 3 == 0 ? ",\n" : ", ";
            list += names[i];
        }
        const char* coming = names.size() == 1 ? "is on the way: play it after this game." : "are on the way: play them after this game.";
        screenManager->PushMessageBox("More Themes", list + "\n" + coming, nullptr);
        return;
    }
    StartSelection();
    selection->ShowTheme(first);
}

void GameManager::OnClickLeaderboard() {
    Log::Info("Show Leaderboard...");
    if (screenManager) screenManager->PushLeaderboard();
}

void GameManager::OnClickLeaderboardClose() {
    if (screenManager) screenManager->Pop();
}

void GameManager::OnClickAbout() {
    if (screenManager) screenManager->PushAbout();
}

void GameManager::OnClickAboutClose() {
    if (screenManager) screenManager->Pop();
}

void GameManager::OnClickMyScores() {
    if (!screenManager) return;
    const UserData& user = *SaveManager::Current().GetRemoteData().User;
    // The statistics can be absent as well as empty; either way the player gets an explanation
    // instead of an empty list.
    if (user.gameStats && !user.gameStats->Stats.empty()) {
        screenManager->PushMyScores();
    } else {
        screenManager->PushMessageBox("My Scores", "You can check your best scores for each theme\nonce you play some games.", nullptr);
    }
}

void GameManager::CloseMyScores() {
    if (screenManager) screenManager->Pop();
}

void GameManager::OnClickQuitGame() {
    Log::Info("Quit Game");
    if (!screenManager) return;
    const auto self = GetHandleAs<GameManager>();
    screenManager->PushYesNoDialog("Alert", "Are you sure you want\nto abandon your progress\nand start over?", [self](int button) {
        GameManager* manager = self.Get();
        // Button 0 confirms, any other answer keeps the game. The manager is looked up through a
        // handle because the answer comes later, when it may be gone.
        if (!manager || button != 0) return;
        Log::Info("Time to quit game");
        // Popped before AbandonGame(), whose GotoMainMenu() pushes the menu on top of what is
        // there.
        if (manager->screenManager) manager->screenManager->Pop();
        manager->AbandonGame();
    });
}

void GameManager::OnClickRestoreScores() { UserUtils::RepairMyScores(); }

void GameManager::OnClickMainMenuTest() {
    if (screenManager)
        screenManager->PushMessageBox("Congrats!", "Your wish is my command!", [](int) { Log::Info("MessageBox Dismissed!"); });
}

void GameManager::OnClickDebugTest() {
    if (screenManager) screenManager->PushMessageBox("Info", "This is just a test!", [](int) { Log::Info("Nothing to see here!"); });
}

void GameManager::OnClickSignIn(SignInService service) {
    if (identityManager && !identityManager->IsLoggedIn(service)) identityManager->Login(service);
}

void GameManager::OnClickFBLogin() { OnClickSignIn(SignInService::Facebook); }
void GameManager::OnClickGoogleLogin() { OnClickSignIn(SignInService::Google); }
void GameManager::OnClickAppleLogin() { OnClickSignIn(SignInService::Apple); }

void GameManager::OpenWebsite(const std::string& url) { engine::Platform::OpenUrl(url); }

// ---------------------------------------------------------------- [SECTION] sign-in callbacks
// A service that was linked or signed in before signs in again once it is ready.
void GameManager::OnSignInInitDone(SignInService service, bool error) {
    if (error) {
        Log::ErrorText(std::string(DataOf(service).logTag) + " Initialization FAILED; Now what?");
    } else if (identityManager && (identityManager->IsLinked(service) || identityManager->IsLoggedIn(service))) {
        identityManager->Login(service);
    }
}

// A successful sign-in is copied into the account save, written (encrypted), then linked. A
// sign-in that brings no name (Apple names the player only at the first authorisation) keeps
// the names the save already has rather than blanking the player's name.
void GameManager::OnSignInLoginDone(SignInService service, bool error) {
    const SignInServiceData& data = DataOf(service);
    if (error) {
        Log::ErrorText(std::string(data.logTag) + " Login FAILED; Now what?");
        return;
    }
    if (!identityManager) return;
    const TilvoIdentity& identity = identityManager->Identity(service);
    RemoteData& save = SaveManager::Current().GetRemoteData();
    SocialData& social = *save.Social;
    if (!identity.FullName().empty()) {
        save.User->Name = identity.FullName();
        social.*data.fullName = identity.FullName();
    }
    social.*data.linked = true;
    social.*data.userId = identity.Id();
    social.*data.pictureUrl = identity.PictureUrl();
    social.*data.token = identity.Token();
    if (data.authCode) social.*data.authCode = identity.AuthCode();
    SaveManager::Current().SaveRemoteData(SaveName);
    identityManager->Link(service);
}

void GameManager::OnFBInitDone(bool error) { OnSignInInitDone(SignInService::Facebook, error); }
void GameManager::OnGoogleInitDone(bool error) { OnSignInInitDone(SignInService::Google, error); }
void GameManager::OnAppleInitDone(bool error) { OnSignInInitDone(SignInService::Apple, error); }
void GameManager::OnFBLoginDone(bool error) { OnSignInLoginDone(SignInService::Facebook, error); }
void GameManager::OnGoogleLoginDone(bool error) { OnSignInLoginDone(SignInService::Google, error); }
void GameManager::OnAppleLoginDone(bool error) { OnSignInLoginDone(SignInService::Apple, error); }

}  // namespace tilvo
