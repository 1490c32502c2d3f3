/*
 * Plays the game manager's click handlers and shortcut keys against a composed scene and checks
 * what they leave behind: the screen on top, the game state, the save files, the statistics and
 * the log. InstallScreens swaps the real screens for plain ones, so a test sees just the pushing
 * and popping. Dialogs are opened by a handler, given 0.6 s to appear and then answered by button
 * path. Handlers act on the current state and screen stack, so the order of clicks within a test
 * matters, and a log capture sees only what follows its creation.
 */
#include "PlayFixture.h"
#include "OpenDialog.h"

#include "BuildSettings.h"
#include "engine/core/Platform.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/TextLabel.h"
#include "identity/IdentityManager.h"
#include "model/GameStats.h"
#include "persistence/UserData.h"
#include "screens/SelectionScreen2.h"
#include "stats/GameStatsManager.h"
#include "themes/ThemeManager.h"
#include "ui/DialogManager.h"
#include "ui/ScreenManager.h"

#include <algorithm>
#include <functional>

using namespace tilvo;
using namespace tilvo::testing;
using engine::KeyCode;
using engine::LogCapture;
using engine::LogLevel;
using GameStates = GameState::GameStates;

namespace {
// Stands in for a screen built elsewhere: pushed and popped by the screen manager like it.
class StandInScreen : public BaseScreen {
public:
    std::string name;
    // The name is set per instance, so one class can take the place of several screens and Top can
    // still tell them apart.
    std::string ClassName() const override { return name; }
};

class Commands : public PlayFixture {
protected:
    // Press and release get a frame each, so the input is seen going down and coming up, and the
    // same key can be pressed again later.
    void Press(KeyCode key) {
        runtime->GetInput().InjectKey(key, true);
        player->Step();
        runtime->GetInput().InjectKey(key, false);
        player->Step();
    }

    // Every screen the handlers push; the selection screen is the real one's state.
    void InstallScreens() {
        ScreenManager& screens = *game.screenManager;
        while (screens.Top()) screens.Pop();  // the composed main menu, pushed at start-up, gives way too
        const std::pair<BaseScreen**, const char*> fields[] = {
            {&screens.mainMenuScreen, "MainMenuScreen"},       {&screens.optionsScreen, "OptionsScreen"},
            {&screens.gameOverScreen, "GameOverScreen"},       {&screens.leaderboardScreen, "LeaderboardScreen"},
            {&screens.myScoresScreen, "MyScoresScreen"},       {&screens.aboutScreen, "AboutScreen"},
            {&screens.debugScreen, "DebugScreen"}};
        for (const auto& [field, name] : fields) {
            auto& screen = screens.GetGameObject().AddComponent<StandInScreen>();
            screen.name = name;
            // Each screen has its own root with a canvas group, which Interactable reads to see
            // whether a dialog has blocked the screen beneath.
            screen.UIScreen = &Root(name);
            *field = &screen;
        }
        // The real class is used here because the start handler reads the chosen board and theme
        // from it.
        selection = &screens.GetGameObject().AddComponent<SelectionScreen2>();
        selection->UIScreen = &Root("SelectionScreen2");
        screens.selectionScreen2 = selection;
    }
    engine::GameObject& Root(const std::string& name) {
        engine::GameObject& root = player->GetScene().CreateObject(name + "UI");
        root.AddComponent<engine::CanvasGroup>();
        return root;
    }
    std::string Top() {
        const BaseScreen* top = game.screenManager->Top();
        // An empty stack is normal while a game is running and is reported as a name, so that
        // tests can compare it like any other.
        return top ? top->ClassName() : "(none)";
    }
    bool Interactable(BaseScreen* screen) { return screen->UIScreen->GetComponent<engine::CanvasGroup>()->interactable; }

    // Null when no open dialog has that part, which is also how a test proves that no dialog was
    // shown.
    engine::GameObject* DialogPart(const std::string& path) { return OpenDialogPart(game, path); }
    std::string DialogText(const std::string& path) { return OpenDialogText(game, path); }
    void Answer(const std::string& button) { AnswerOpenDialog(game, *player, button); }

    void Play() {
        Manager().StartGame();
        // One second is longer than the growth, so BoardScale is 0.5 afterwards.
        player->RunFor(1.0f);  // the board grows in
    }
    // Needs a board on the table: call it only between the start of a game and its end, as Board
    // is null outside that.
    float BoardScale() { return Manager().GetBoardInteraction().Board()->GetTransform().localScale.x; }
    UserData& User() { return *SaveManager::Current().GetRemoteData().User; }
    std::filesystem::path SaveFile(const char* kind) { return dataFolder / "saves" / (std::string("tilvo.") + kind + ".save"); }

    SelectionScreen2* selection = nullptr;
};

constexpr const char* OK = "DialogPanel/Footer/Button - OK";
constexpr const char* Yes = "DialogPanel/Footer/Buttons/Button - Yes";
constexpr const char* No = "DialogPanel/Footer/Buttons/Button - No";
constexpr const char* Title = "DialogPanel/Header/Title";
constexpr const char* Message = "DialogPanel/Body/Message";
}  // namespace

// The keys build on each other. R does nothing until the back quote has switched the shortcuts on;
// T only sets a choice for the next new game; Q then ends the current one, which is still on the
// ordinary board.
TEST_F(Commands, ShortcutsWaitForTheBackQuoteThenActInOrder) {
    // Leaves the test right here in a build without the shortcuts, where none of the keys below
    // would act.
    if constexpr (!build::DeveloperShortcuts) GTEST_SKIP() << "a player's build has no developer shortcuts";
    Manager().StartGame();
    player->RunFor(1.0f);
    LogCapture log;
    Press(KeyCode::R);
    EXPECT_FALSE(log.Contains("CHEAT: Random Match"));
    EXPECT_EQ(Game().moves, 0);

    Press(KeyCode::BackQuote);
    EXPECT_TRUE(log.Contains("CHEATS: True"));
    Press(KeyCode::R);
    EXPECT_TRUE(log.Contains("CHEAT: Random Match"));
    EXPECT_EQ(Game().matches, 1);

    Press(KeyCode::T);
    EXPECT_TRUE(log.Contains("CHEAT: Tutorial: True"));
    Press(KeyCode::Q);
    EXPECT_TRUE(log.Contains("CHEAT: EndGame"));
    EXPECT_EQ(State().State, GameState::GameStates::GameOver);
    // Lets the end-of-game effect, about 2 s long, run out before another game is started.
    player->RunFor(2.1f);

    // The next new game is dealt on the tutorial board with the default theme.
    Game().Reset();
    Manager().StartGame();
    EXPECT_EQ(Game().boardId, "tilvo.board.tutorial");
    EXPECT_EQ(Game().totalMatches, 3);
    // Three matches need six pieces, so the tutorial board really was dealt and not just named.
    EXPECT_EQ(Game().pieces->Size(), 6u);
}

TEST_F(Commands, AbandoningCountsUnderTheGamesOwnKeyAndResetsTheRecord) {
    Manager().StartGame();
    player->RunFor(1.0f);
    // Copies, taken while the game still exists: abandoning resets the record, and the statistics
    // are filed under exactly these three values.
    const std::string board = Game().boardId, mode = Game().mode, theme = Game().themeId;
    Manager().DoRandomMatch();
    player->Step();
    LogCapture log;
    Manager().AbandonGame();
    EXPECT_TRUE(log.Contains("Abandoning current game..."));
    EXPECT_EQ(GameStatsManager::Current().GetGameStats(board, mode, theme).GamesAbandoned, 1);
    // Abandoning adds to its own count and leaves the started count at 1, so a game is in both.
    EXPECT_EQ(GameStatsManager::Current().GetGameStats(board, mode, theme).GamesStarted, 1);
    EXPECT_TRUE(Game().pieces->Empty());
    EXPECT_EQ(Game().matches, 0);
    EXPECT_EQ(State().State, GameState::GameStates::MainMenu);
    // The board is gone one frame after the game was abandoned.
    player->Step();
    EXPECT_EQ(Manager().GetBoardInteraction().Board(), nullptr);
    EXPECT_FALSE(GameManager::IsGameInProgress(Game()));
}

// The second case opens the options 0.1 s into the growth. The pause has to stop that growth, or
// it would go on and bring the board back behind the options. Closing must still end at the full
// 0.5, not at the partial size the board had when it was interrupted.
TEST_F(Commands, OptionsOverAGamePauseTheBoardAndTheClockAndClosingResumesBoth) {
    struct Case {
        const char* name;
        float playedFor;  // before the options open
    } cases[] = {{"board grown in", 1.0f}, {"board still growing in", 0.1f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Manager().StartGame();
        player->RunFor(c.playedFor);
        LogCapture log;
        Manager().OnClickOptions();
        EXPECT_TRUE(log.Contains("Options Clicked"));
        EXPECT_EQ(Top(), "OptionsScreen");
        EXPECT_EQ(State().State, GameStates::Paused);
        // Read after the click, so the later comparison shows that no time at all is counted while
        // paused.
        const float clock = Game().elapsedTime;
        player->RunFor(0.1f);
        EXPECT_GT(BoardScale(), 0.0f);  // shrinking over 0.25 s
        player->RunFor(0.2f);
        EXPECT_FLOAT_EQ(BoardScale(), 0.0f);
        // Longer than the whole growth would have taken, so a scaling still alive from the start
        // would show by now.
        player->RunFor(1.0f);
        EXPECT_FLOAT_EQ(BoardScale(), 0.0f);  // no earlier scaling brings it back while paused
        EXPECT_FLOAT_EQ(Game().elapsedTime, clock);

        Manager().OnClickOptionsClose();
        EXPECT_TRUE(log.Contains("Close Options Clicked"));
        EXPECT_EQ(State().State, GameStates::Running);
        // Partway through the growth, which shows that the board is scaled back up over time and
        // does not jump to its size.
        player->RunFor(0.1f);
        EXPECT_LT(BoardScale(), 0.5f);  // growing back over 0.25 s
        player->RunFor(0.2f);
        EXPECT_FLOAT_EQ(BoardScale(), 0.5f);
        EXPECT_GT(Game().elapsedTime, clock);
        // A close that finds the game already running logs this warning; its absence shows that
        // the state was still Paused when the close handler looked.
        EXPECT_FALSE(log.Contains(LogLevel::Warning, "Unexpected state Running in options close"));
        // Clears the game in progress, so the next case deals a new one and starts its growth from
        // the beginning.
        Manager().AbandonGame();
        player->Step();
    }
}

// Outside a game the options do not pause, so the state is the same before, during and after. The
// two cases build on each other: the second starts from the main menu that the first returned to.
// From the selection the close also logs a warning, which is expected and does not change the
// result.
TEST_F(Commands, ClosingTheOptionsGivesBackTheStateTheyOpenedInAndWritesTheLocalSave) {
    InstallScreens();
    Manager().GotoMainMenu();
    struct Case {
        const char* name;
        std::function<void()> open;
        GameStates state;
        const char* warning;  // empty: none at all
    } cases[] = {
        {"main menu", [] {}, GameStates::MainMenu, ""},
        {"selection", [this] { Manager().OnClickMainMenuPlay(); }, GameStates::Selection, "Unexpected state Selection in options close"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.open();
        const std::string under = Top();
        // Removed first, so the file found below must have been written by this opening and
        // closing.
        std::filesystem::remove(SaveFile("local"));
        LogCapture log;
        Manager().OnClickOptions();
        EXPECT_EQ(Top(), "OptionsScreen");
        EXPECT_EQ(State().State, c.state);
        Manager().OnClickOptionsClose();
        EXPECT_EQ(Top(), under);
        EXPECT_EQ(State().State, c.state);
        EXPECT_TRUE(log.Contains("SaveManager saving tilvo local"));
        EXPECT_TRUE(std::filesystem::exists(SaveFile("local")));
        // The whole list is compared, so one warning too many fails as well as one missing.
        std::vector<std::string> warnings;
        for (const auto& line : log.Lines())
            if (line.Level == LogLevel::Warning) warnings.push_back(line.Text);
        const std::string warning = c.warning;
        EXPECT_EQ(warnings, warning.empty() ? std::vector<std::string>{} : std::vector<std::string>{warning});
    }
}

// The screens are installed after the game has started, so the stack is empty under it and the
// options become its first entry. Closing the debug screen uncovers the options but must not
// resume; only closing the options does.
TEST_F(Commands, TheDebugScreenOpenedFromTheOptionsOverAGameKeepsItPausedUntilTheOptionsClose) {
    Play();
    InstallScreens();
    LogCapture log;
    Manager().OnClickOptions();
    Manager().OnClickDebug();
    EXPECT_TRUE(log.Contains("Debug Clicked"));
    EXPECT_EQ(Top(), "DebugScreen");
    player->RunFor(0.5f);
    Manager().OnClickDebugClose();
    EXPECT_TRUE(log.Contains("Close Debug Clicked"));
    EXPECT_EQ(Top(), "OptionsScreen");
    EXPECT_EQ(State().State, GameStates::Paused);
    const float clock = Game().elapsedTime;
    // Half a second is twice what the board needs to grow back, so a mistaken resume would show in
    // its scale as well as in the clock.
    player->RunFor(0.5f);
    EXPECT_FLOAT_EQ(BoardScale(), 0.0f);
    EXPECT_FLOAT_EQ(Game().elapsedTime, clock);

    Manager().OnClickOptionsClose();
    EXPECT_EQ(Top(), "(none)");
    EXPECT_EQ(State().State, GameStates::Running);
    player->RunFor(0.3f);
    EXPECT_FLOAT_EQ(BoardScale(), 0.5f);
    EXPECT_GT(Game().elapsedTime, clock);
}

// The same question is asked twice in one game. No must leave everything as it was, including the
// pause and the options screen, so that Yes on the second round still has a game to abandon.
TEST_F(Commands, QuittingFromThePauseMenuAsksFirstAndAbandonsOnlyOnYes) {
    InstallScreens();
    Play();
    // One match, so there is progress to lose and the game counts as in progress.
    Manager().DoRandomMatch();
    player->Step();
    const std::string board = Game().boardId, mode = Game().mode, theme = Game().themeId;
    Manager().OnClickOptions();

    LogCapture log;
    Manager().OnClickQuitGame();
    EXPECT_TRUE(log.Contains("Quit Game"));
    player->RunFor(0.6f);
    EXPECT_EQ(DialogText(Title), "Alert");
    EXPECT_EQ(DialogText(Message), "Are you sure you want\nto abandon your progress\nand start over?");
    // While the question is open the screen below takes no input; answering No gives it back.
    EXPECT_FALSE(Interactable(game.screenManager->optionsScreen));
    Answer(No);
    EXPECT_FALSE(log.Contains("Time to quit game"));
    EXPECT_EQ(State().State, GameStates::Paused);
    EXPECT_EQ(Top(), "OptionsScreen");
    EXPECT_TRUE(Interactable(game.screenManager->optionsScreen));
    EXPECT_TRUE(GameManager::IsGameInProgress(Game()));
    EXPECT_NE(Manager().GetBoardInteraction().Board(), nullptr);

    Manager().OnClickQuitGame();
    player->RunFor(0.6f);
    Answer(Yes);
    EXPECT_TRUE(log.Contains("Time to quit game"));
    EXPECT_TRUE(log.Contains("Abandoning current game..."));
    EXPECT_EQ(GameStatsManager::Current().GetGameStats(board, mode, theme).GamesAbandoned, 1);
    EXPECT_TRUE(Game().pieces->Empty());
    EXPECT_EQ(Game().matches, 0);
    EXPECT_EQ(State().State, GameStates::MainMenu);
    EXPECT_EQ(Top(), "MainMenuScreen");
    // Both the options and the dialog are gone and the main menu is the sole entry, not pushed on
    // top of what was there.
    EXPECT_EQ(game.screenManager->screenStack.size(), 1u);
    EXPECT_EQ(Manager().GetBoardInteraction().Board(), nullptr);
}

TEST_F(Commands, MyScoresIsAMessageBoxUntilThereAreStatistics) {
    InstallScreens();
    Manager().GotoMainMenu();
    // The message box depends on there being no statistics at all, so this is made sure of first.
    ASSERT_TRUE(User().gameStats->Stats.empty());
    Manager().OnClickMyScores();
    player->RunFor(0.6f);
    EXPECT_EQ(Top(), "MainMenuScreen");
    EXPECT_EQ(DialogText(Title), "My Scores");
    EXPECT_EQ(DialogText(Message), "You can check your best scores for each theme\nonce you play some games.");
    LogCapture log;
    Answer(OK);
    // Closing the box must not log an error, for instance from popping a screen that was never
    // pushed.
    for (const auto& line : log.Lines()) EXPECT_NE(line.Level, LogLevel::Error) << line.Text;

    Play();  // a game started is an entry
    // The game was started and given up without a score, yet its entry is enough to open the real
    // screen.
    Manager().AbandonGame();
    Manager().OnClickMyScores();
    player->RunFor(0.6f);
    EXPECT_EQ(Top(), "MyScoresScreen");
    EXPECT_EQ(DialogPart(Title), nullptr);
    Manager().CloseMyScores();
    EXPECT_EQ(Top(), "MainMenuScreen");
}

// Follows a choice all the way: from the selection screen into the user's last board and theme,
// the dealt game and its statistics, then through a restart. A 3 by 3 cube has 6 x 9 = 54 pieces
// and so needs 27 pictures, exactly what the added theme has.
TEST_F(Commands, PlayOpensTheSelectionWhoseStartDealsTheChoiceAndAGameInProgressIsContinued) {
    InstallScreens();
    Manager().GotoMainMenu();
    game.themeManager->AddThemeSO(MakeTheme("tilvo.theme.big", 27));
    LogCapture log;
    Manager().OnClickMainMenuPlay();
    EXPECT_TRUE(log.Contains("Start Selection for Game"));
    EXPECT_EQ(State().State, GameStates::Selection);
    EXPECT_EQ(Top(), "SelectionScreen2");
    EXPECT_EQ(game.screenManager->screenStack.size(), 2u);

    selection->activeBoardName = "tilvo.board.cube3x3";
    selection->activeThemeId = "tilvo.theme.big";
    // Deleted so that its return proves the start handler saved the remote data, where the last
    // choice is kept.
    std::filesystem::remove(SaveFile("remote"));
    Manager().OnClickSelectionUIStart();
    EXPECT_TRUE(log.Contains("GAMEMGR SELUISTART tilvo.board.cube3x3/tilvo.theme.big"));
    // Starting a game clears both the selection and the main menu beneath it.
    EXPECT_TRUE(game.screenManager->screenStack.empty());
    EXPECT_EQ(User().lastBoard, "tilvo.board.cube3x3");
    EXPECT_EQ(User().lastThemeId, "tilvo.theme.big");
    EXPECT_TRUE(std::filesystem::exists(SaveFile("remote")));
    EXPECT_EQ(State().State, GameStates::Running);
    EXPECT_EQ(Game().boardId, "tilvo.board.cube3x3");
    EXPECT_EQ(Game().themeId, "tilvo.theme.big");
    EXPECT_EQ(Game().totalMatches, 27);
    EXPECT_EQ(Game().pieces->Size(), 54u);
    EXPECT_EQ(GameStatsManager::Current().GetGameStats("tilvo.board.cube3x3", Game().mode, "tilvo.theme.big").GamesStarted, 1);
    for (const auto& line : log.Lines()) EXPECT_NE(line.Level, LogLevel::Error) << line.Text;

    // The next run continues it from the main menu, which leaves the stack.
    player->RunFor(1.0f);
    Manager().DoRandomMatch();
    player->Step();
    StopScene();
    StartScene();
    // The restarted scene has a new theme manager, so the theme is added again before the saved
    // game, which refers to it, is resumed.
    game.themeManager->AddThemeSO(MakeTheme("tilvo.theme.big", 27));
    InstallScreens();
    Manager().GotoMainMenu();
    LogCapture next;
    Manager().OnClickMainMenuPlay();
    EXPECT_TRUE(next.Contains("Resuming game in progress..."));
    EXPECT_TRUE(game.screenManager->screenStack.empty());
    EXPECT_EQ(State().State, GameStates::Running);
    // The one match made before the stop has survived, so the saved game was restored and not
    // dealt afresh.
    EXPECT_EQ(Game().matches, 1);
    EXPECT_EQ(Game().boardId, "tilvo.board.cube3x3");
}

// Listeners are registered when the scene starts, so the platform is set while the scene is about
// to be restarted, never in the middle of a run. Facebook is expected on all three platforms, the
// other two only on their own.
TEST_F(Commands, TheManagerListensToFacebookEverywhereAppleOnIOSAndGoogleOnAndroid) {
    struct PlatformGuard {
        engine::Platform::Kind saved = engine::Platform::Current();
        // Restores the platform in a destructor, so later tests get the real one back even if this
        // test leaves early.
        ~PlatformGuard() { engine::Platform::SetForTests(saved); }
    } guard;
    using Kind = engine::Platform::Kind;
    struct Case {
        const char* name;
        Kind kind;
        bool google, apple;
    } cases[] = {{"desktop", Kind::Desktop, false, false}, {"iOS", Kind::IPhonePlayer, false, true}, {"Android", Kind::Android, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::Platform::SetForTests(c.kind);
        StopScene();
        StartScene();
        IdentityManager& identity = *Manager().identityManager;
        // Exactly one entry: being registered twice would call the manager twice for one sign-in.
        // The casts at the calls pick the listener base that the list holds.
        const auto listens = [&](const auto& list, auto* listener) { return std::count(list.begin(), list.end(), listener) == 1; };
        EXPECT_TRUE(listens(identity.fbListeners, static_cast<FBListener*>(&Manager())));
        EXPECT_EQ(listens(identity.googleListeners, static_cast<GoogleListener*>(&Manager())), c.google);
        EXPECT_EQ(listens(identity.appleListeners, static_cast<AppleListener*>(&Manager())), c.apple);

        // A refused sign-in reaches the manager only where it listens.
        LogCapture log;
        Manager().OnClickFBLogin();
        Manager().OnClickGoogleLogin();
        Manager().OnClickAppleLogin();
        EXPECT_TRUE(log.Contains(LogLevel::Error, "FB Login FAILED; Now what?"));
        // Comparing with the flag checks both directions, the error present where the manager
        // listens and absent where it does not.
        EXPECT_EQ(log.Contains(LogLevel::Error, "GOOG Login FAILED; Now what?"), c.google);
        EXPECT_EQ(log.Contains(LogLevel::Error, "APPLE Login FAILED; Now what?"), c.apple);
    }
}

TEST_F(Commands, MessageBoxHandlersShowTheirTextAndLogTheirCloseOnlyOnceClosed) {
    InstallScreens();
    Manager().GotoMainMenu();
    struct Case {
        const char* name;
        // A pointer to the handler, so the three boxes run through the same steps and differ only
        // in their texts.
        void (GameManager::*handler)();
        const char* opened;  // logged at the click; empty: nothing
        const char* title;
        const char* message;
        const char* closed;
    } cases[] = {
        {"get themes", &GameManager::OnClickGetThemes, "Get Themes...", "Info", "More themes will be available soon!", "Do nothing for now"},
        {"main menu test", &GameManager::OnClickMainMenuTest, "", "Congrats!", "Your wish is my command!", "MessageBox Dismissed!"},
        {"debug test", &GameManager::OnClickDebugTest, "", "Info", "This is just a test!", "Nothing to see here!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        (Manager().*c.handler)();
        // An empty text means that the click logs nothing of its own, and the check passes without
        // looking.
        EXPECT_TRUE(!*c.opened || log.Contains(c.opened));
        player->RunFor(0.6f);
        EXPECT_EQ(DialogText(Title), c.title);
        EXPECT_EQ(DialogText(Message), c.message);
        EXPECT_FALSE(Interactable(game.screenManager->mainMenuScreen));
        // The closing text belongs to the button's callback, so it must not appear while the box
        // is still open.
        EXPECT_FALSE(log.Contains(c.closed));
        Answer(OK);
        // Counted, not just found: a callback that ran twice would pass a plain search.
        EXPECT_EQ(log.Count(c.closed), 1);
        EXPECT_TRUE(Interactable(game.screenManager->mainMenuScreen));
        EXPECT_EQ(Top(), "MainMenuScreen");
    }
}

// Each close is paired with its own opening, and the state stays MainMenu throughout, unlike the
// options over a game. The cases share one scene, so a screen left on the stack by one would show
// up in the next.
TEST_F(Commands, ScreenHandlersPushTheirScreenAndTheirCloseReturnsToTheMainMenu) {
    InstallScreens();
    Manager().GotoMainMenu();
    struct Case {
        void (GameManager::*open)();
        void (GameManager::*close)();
        const char* logged;  // empty: nothing
        const char* screen;
    } cases[] = {
        {&GameManager::OnClickLeaderboard, &GameManager::OnClickLeaderboardClose, "Show Leaderboard...", "LeaderboardScreen"},
        {&GameManager::OnClickAbout, &GameManager::OnClickAboutClose, "", "AboutScreen"},
        {&GameManager::OnClickDebug, &GameManager::OnClickDebugClose, "Debug Clicked", "DebugScreen"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen);
        LogCapture log;
        (Manager().*c.open)();
        EXPECT_TRUE(!*c.logged || log.Contains(c.logged));
        EXPECT_EQ(Top(), c.screen);
        (Manager().*c.close)();
        EXPECT_EQ(Top(), "MainMenuScreen");
        EXPECT_EQ(State().State, GameStates::MainMenu);
    }
}

// Unlike the longer shortcut test, this one runs in both kinds of build and has an expectation for
// each. Where the shortcuts are off, the same two keys must leave the flag, the log and the match
// count alone.
TEST_F(Commands, ShortcutKeysExistOnlyInDeveloperBuilds) {
    Play();
    LogCapture log;
    Press(KeyCode::BackQuote);
    Press(KeyCode::R);
    if constexpr (build::DeveloperShortcuts) {
        EXPECT_TRUE(log.Contains("CHEATS: True"));
        EXPECT_EQ(Game().matches, 1);
    } else {
        EXPECT_FALSE(log.Contains("CHEATS: True"));
        EXPECT_FALSE(Manager().enableCheats);
        EXPECT_EQ(Game().matches, 0);
    }
}
