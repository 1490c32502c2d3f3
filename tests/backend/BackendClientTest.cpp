// The backend client as the game runs it: the composed game scene with the engine runtime
// (network on) against the real tilvo-server on loopback. Each "run" is one start of the app:
// the saves are loaded from disk, the configuration settles, the user signs up or in.
#include "GameSceneFixture.h"
#include "LoopbackServer.h"
#include "ServerProcess.h"

#include "analytics/TilvoAnalytics.h"
#include "app/BoardTemplates.h"
#include "app/GameComposition.h"
#include "app/TestTheme.h"
#include "backend/Environment.h"
#include "backend/RemoteUser.h"
#include "backend/TilvoApi.h"
#include "backend/TilvoUser.h"
#include "backend/TilvoUtilities.h"
#include "backend/UserUtils.h"
#include "backend/WebHelper.h"
#include "engine/core/Credentials.h"
#include "engine/core/Log.h"
#include "engine/runtime/EngineRuntime.h"
#include "engine/scene/HeadlessPlayer.h"
#include "model/GameData.h"
#include "game/GameManager.h"
#include "model/GameMaster.h"
#include "model/GameState.h"
#include "stats/GameStatsManager.h"
#include "persistence/SaveManager.h"
#include "engine/ui/TextLabel.h"
#include "ui/DialogManager.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <sqlite3.h>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <mutex>
#include <optional>
#include <thread>

using namespace tilvo;
using engine::LogCapture;
using engine::LogLevel;
using server::test::ServerProcess;
using server::test::TempDir;
using GameStates = GameState::GameStates;

namespace {

// Board, mode and theme together make the key under which statistics are filed, so Stats finds
// only results played with these same three values.
const char* const BOARD = "tilvo.board.cube2x2";
const char* const THEME = "tilvo.theme.food";
const char* const MODE = "Unlimited";

// A finished perfect game on the 2x2 board: what the server accepts as possible.
GameData FinishedGame(int score = 1830) {
    GameData game;
    game.boardId = BOARD;
    game.themeId = THEME;
    game.mode = MODE;
    // 80.5 has an exact binary form, so it survives the trip through JSON and the server's
    // storage, and tests can compare it with ==.
    game.elapsedTime = 80.5f;
    game.moves = 12;
    game.matches = 12;
    game.totalMatches = 12;
    game.bestMatchStreak = 12;
    game.score = score;
    return game;
}

// Gives each test a real server with its own data folder. StartRun and EndRun come from the base
// fixture, which asks this class for the backend's address and lets it adjust the options of a
// run. The folder outlives a server process, so a server can be killed and started again with its
// accounts and results intact.
class BackendClient : public tilvo::testing::GameSceneFixture {
protected:
    void SetUp() override {
        GameSceneFixture::SetUp();
        server = ServerProcess::ForGame(serverDir.Path());
        ASSERT_GT(server->Port(), 0);
    }

    void TearDown() override {
        // The base is torn down first, so lines logged while the last run closes are searched as
        // well.
        GameSceneFixture::TearDown();
        // No credential of any run ever reached the log in the clear.
        for (const std::string& secret : secrets) {
            for (const std::string& line : log.Texts()) ASSERT_EQ(line.find(secret), std::string::npos) << line;
        }
    }

    std::string Url(const std::string& path = "") const { return server->Url(path); }
    std::string BackendUrl() const override { return Url(); }
    // Applies apiDeadlineMs to the run about to start, so a test must set it before StartRun. At 0
    // the option keeps its default.
    void BeforeRun(engine::EngineRuntimeOptions& options) override {
        if (apiDeadlineMs > 0) options.Web.ApiCalls.DeadlineMs = apiDeadlineMs;
    }

    void Observe() override { RememberSecrets(); }
    // Collects the password and token of the running user for the search in TearDown. A sign-in
    // replaces the token, so one look at the end would miss earlier ones. Empty values are left
    // out because an empty string is found in every line and would fail every test; values already
    // held are not added twice.
    void RememberSecrets() {
        if (!player) return;
        const UserData& user = User();
        for (const std::string& secret : {user.Password, user.AuthToken})
            if (!secret.empty() && std::find(secrets.begin(), secrets.end(), secret) == secrets.end()) secrets.push_back(secret);
    }

    // A reference into the live save data, not a copy: tests write through it to force a state,
    // such as signed out or holding a refused token.
    UserData& User() { return *SaveManager::Current().GetRemoteData().User; }
    std::vector<ScoreData>& KeptScores() { return SaveManager::Current().GetLocalData().Scores; }
    // Null when nothing is filed under the key, so callers assert on the pointer before they read
    // through it.
    const GameStats* Stats(const char* theme = THEME) {
        return SaveManager::Current().GetRemoteData().User->gameStats->Get(GameStatsManager::GetKey(BOARD, MODE, theme));
    }
    // Asks the server directly, past the game's client, so a check does not depend on the code
    // under test. It uses the user's current token and therefore also shows whether the server
    // accepts it.
    nlohmann::json ServerBests() {
        return server->Get("/bestscores?localId=" + User().LocalId + "&authToken=" + User().AuthToken);
    }

    std::filesystem::path ServerDb() const { return serverDir.Path() / "tilvo.db"; }
    // The old process goes before the new one starts. Without the reset the assignment would start
    // the second server first, and two of them would share one folder. Url reads the current
    // server, so later runs get the new port.
    void RestartServer() {
        server.reset();
        server = ServerProcess::ForGame(serverDir.Path());
        ASSERT_GT(server->Port(), 0);
    }
    // A result as the device keeps it, `at` ticks after a fixed moment in the past; 1830, 1110 and
    // 810 are games the 2x2 board can end with.
    ScoreData Kept(int score, std::int64_t at) {
        // Moves and streaks are chosen to fit the score: 1110 goes with 13 moves and a streak of
        // 6, 810 with 20 moves, a streak of 6 and one mismatch, and other scores with the perfect
        // 12 moves. It reads the user's id, so call it while a run is open.
        ScoreData kept;
        kept.moves = score == 1110 ? 13 : score == 810 ? 20 : 12;
        kept.matchStreak = score == 1110 || score == 810 ? 6 : 12;
        kept.mismatchStreak = score == 810 ? 1 : 0;
        kept.localId = User().LocalId;
        kept.boardId = BOARD;
        kept.gameMode = MODE;
        kept.themeId = THEME;
        kept.score = score;
        kept.elapsed = 80.5f;
        // The moment tells results apart: two with the same score and the same `at` are one game
        // sent twice, while a different `at` makes a second game.
        kept.scoreAt = 638400000000000000LL + at;
        return kept;
    }
    // Ends this run with `kept` in the device's save, as left by earlier offline games.
    void EndRunKeeping(const std::vector<ScoreData>& kept) {
        // Replaces the whole list and writes it to disk before the run ends, so the next start
        // loads exactly these results. The log is cleared last, so later counts cover only what
        // follows.
        KeptScores() = kept;
        SaveManager::Current().SaveLocalData(SaveManager::SAVE_NAME);
        EndRun();
        log.Clear();
    }

    // Plays a whole new game through the game manager, up to the end of the game-over effect.
    void PlayWholeGame() {
        // Makes one random match per frame until the state turns to GameOver; nothing else ends
        // the loop. Settle then gives the effect and the requests it leads to time to finish.
        game.gameManager->StartGame();
        player->RunFor(3.0f);  // a result needs a quarter second for each of the board's 12 pairs
        while (GameState::Current().State != GameStates::GameOver) {
            game.gameManager->DoRandomMatch();
            player->Step();
        }
        Settle();
    }

    // The title and text of every message box open now.
    std::vector<std::string> OpenMessageBoxes() {
        // Walks the children of the dialog canvas. Inactive dialogs are passed over, and so are
        // those without both a title and a message at these paths, which leaves other kinds of
        // dialog out. The list is empty when the scene has no dialog manager or canvas.
        std::vector<std::string> shown;
        auto* dialogs = player->GetScene().FindObjectOfType<DialogManager>();
        if (!dialogs || !dialogs->canvas) return shown;
        engine::GameObject& canvas = dialogs->canvas->GetGameObject();
        for (std::size_t i = 0; i < canvas.ChildCount(); ++i) {
            engine::GameObject& dialog = canvas.Child(i);
            engine::GameObject* title = dialog.ActiveSelf() ? dialog.Find("DialogPanel/Header/Title") : nullptr;
            engine::GameObject* message = dialog.ActiveSelf() ? dialog.Find("DialogPanel/Body/Message") : nullptr;
            if (title && message) {
                shown.push_back(title->GetComponent<engine::TextLabel>()->Text() + ": " + message->GetComponent<engine::TextLabel>()->Text());
            }
        }
        return shown;
    }

    // Declared before the server because members are destroyed in reverse order: the process
    // handle goes first, the folder it works in after it.
    TempDir serverDir;
    std::unique_ptr<ServerProcess> server;
    std::vector<std::string> secrets;
    int apiDeadlineMs = 0;  // 0: the game's own
};

// Every write fails while this lives, as on a read-only or full disk: the save folder is made
// read-only, and (for a test run as root, whom that does not stop) no file may grow.
class UnwritableSaves {
public:
    // Takes hold of the whole test process, not just the folder: while it lives no file this
    // process writes can grow. A child process started meanwhile would inherit the limit, so start
    // the server beforehand.
    explicit UnwritableSaves(std::filesystem::path folder) : _folder(std::move(folder)) {
        // Read and search permission stay, so existing saves can still be loaded; only creating,
        // renaming and removing entries is refused.
        std::filesystem::permissions(_folder, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
        getrlimit(RLIMIT_FSIZE, &_old);
        // Growing a file past the limit raises SIGXFSZ, which by default ends the process. Once it
        // is ignored the write just fails with an error, which is the case the game has to handle.
        _oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit none = _old;
        // Only the soft limit drops to 0. The hard limit stays as it was, so the destructor can
        // raise the soft one again without special rights.
        none.rlim_cur = 0;
        setrlimit(RLIMIT_FSIZE, &none);
    }
    ~UnwritableSaves() {
        // The limit is lifted before the old handler returns. In the other order a write from
        // another thread in between could still end the process.
        setrlimit(RLIMIT_FSIZE, &_old);
        std::signal(SIGXFSZ, _oldHandler);
        std::filesystem::permissions(_folder, std::filesystem::perms::owner_all);
    }
    // A copy would undo the limit, the handler and the permissions a second time, possibly while
    // the other object still relies on them.
    UnwritableSaves(const UnwritableSaves&) = delete;
    UnwritableSaves& operator=(const UnwritableSaves&) = delete;

private:
    std::filesystem::path _folder;
    rlimit _old{};
    void (*_oldHandler)(int) = nullptr;
};

TEST_F(BackendClient, FirstStartSignsUpAGuestAndTheNextStartSignsInWithAFreshToken) {
    StartRun();
    // A save without a password is what sends the client to sign-up; the second run below has one
    // and signs in instead.
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "RUSER NO PWD found; signing up..."));
    EXPECT_TRUE(log.Contains("Sign up succeeded"));
    EXPECT_TRUE(log.Contains("YAY Got PWD back! ********"));
    EXPECT_TRUE(log.Contains("User signed up & signed in!"));
    EXPECT_FALSE(log.Contains("Get MyData SUCCESSFUL!"));  // a new account has no bests to fetch
    EXPECT_TRUE(User().logged);
    EXPECT_FALSE(User().error);
    EXPECT_FALSE(User().Password.empty());
    EXPECT_FALSE(User().Name.empty());
    // Copied as strings because the next run loads its own user, and the old values are needed for
    // the comparison.
    const std::string firstToken = User().AuthToken;
    const std::string password = User().Password;
    EndRun();

    log.Clear();
    StartRun();  // the account comes back from the device's save
    EXPECT_EQ(User().Password, password);
    EXPECT_TRUE(log.Contains("RUSER PWD found; signing in..."));
    EXPECT_TRUE(log.Contains("Sign in succeeded"));
    EXPECT_TRUE(log.Contains("YAY Got token back! ********"));
    EXPECT_TRUE(log.Contains("User signed in!"));
    EXPECT_TRUE(User().AuthToken != firstToken);  // (not printed: a credential)
    // The chain: my-data rebuilds the statistics, then the account save is uploaded.
    EXPECT_TRUE(log.Contains("Get MyData SUCCESSFUL!"));
    EXPECT_TRUE(log.Contains("User save SUCCESSFUL!"));
    EXPECT_EQ(ServerBests().value("error", -1), 0);  // the fresh token works
}

TEST_F(BackendClient, AFinishedGameIsSubmittedAndTheNextStartRebuildsTheStatisticsFromIt) {
    StartRun();
    PlayWholeGame();
    EXPECT_TRUE(log.Contains("User score report SUCCESSFUL!"));
    EXPECT_TRUE(KeptScores().empty());
    const nlohmann::json bests = ServerBests();
    ASSERT_EQ(bests["scores"].size(), 1u) << bests.dump();
    EXPECT_EQ(bests["scores"][0]["boardId"], BOARD);
    // The random matches always pick true pairs, so the 12 pairs of the board take exactly 12
    // moves.
    EXPECT_EQ(bests["scores"][0]["moves"], 12);
    const int score = bests["scores"][0]["score"];
    EXPECT_GT(score, 0);
    // Statistics that exist only on the device are replaced by the backend's at the next start.
    GameStatsManager::Current().Reset();
    // The emptied statistics go to disk, so anything the next start shows must have come from the
    // backend.
    SaveManager::Current().SaveRemoteData(SaveManager::SAVE_NAME);
    EndRun();

    StartRun();
    const GameStats* stats = Stats();
    ASSERT_NE(stats, nullptr);
    EXPECT_EQ(stats->BestScore, score);
    EXPECT_EQ(stats->BestMoves, 12);
    EXPECT_EQ(stats->BestStreak, 12);
    EXPECT_EQ(stats->GamesStarted, 1);
    EXPECT_EQ(stats->GamesCompleted, 1);
    EXPECT_EQ(stats->BestAt, 0);  // a rebuild sets only the bests and the counters
}

TEST_F(BackendClient, ASignUpOfAKnownDeviceFetchesItsBestScores) {
    StartRun();
    // Hands a finished result straight to the user object, which tests the submission without
    // playing a game.
    TilvoUser::Current().SaveScore(FinishedGame(1830));
    Settle();
    ASSERT_TRUE(log.Contains("User score report SUCCESSFUL!"));
    // A reinstall: the device keeps its id, the password is gone.
    User().Password.clear();
    // With the password gone the next start takes the sign-up path again. The id it sends is
    // already known to the server, so unlike a first sign-up this one is followed by a request for
    // the bests.
    User().logged = false;
    GameStatsManager::Current().Reset();
    SaveManager::Current().SaveRemoteData(SaveManager::SAVE_NAME);
    EndRun();

    log.Clear();
    StartRun();
    EXPECT_TRUE(log.Contains("User signed up & signed in!"));
    EXPECT_TRUE(log.Contains("Get MyData SUCCESSFUL!"));
    const GameStats* stats = Stats();
    ASSERT_NE(stats, nullptr);
    EXPECT_EQ(stats->BestScore, 1830);
    EXPECT_EQ(stats->BestTime, 80.5f);
    EXPECT_EQ(stats->GamesCompleted, 1);
}

// One way for a submission to fail. `prepare` runs after a good sign-in and before the result is
// handed over, so the sign-in itself plays no part in the failure.
struct KeptCase {
    const char* name;
    std::function<void(BackendClient&, ServerProcess&, UserData&)> prepare;
    const char* line;  // what the client logs instead of a success
    LogLevel level;
};

class KeptResults : public BackendClient, public ::testing::WithParamInterface<KeptCase> {};

TEST_P(KeptResults, AResultThatCannotBeSubmittedIsKeptOnTheDevice) {
    StartRun();
    ASSERT_TRUE(User().logged);
    GetParam().prepare(*this, *server, User());
    TilvoUser::Current().SaveScore(FinishedGame(1830));
    Settle();
    // The first two cases are turned away on the device with a warning; the other two send a
    // request and log its failure as an error. All four must end with the same kept result.
    EXPECT_TRUE(log.Contains(GetParam().level, GetParam().line));
    EXPECT_FALSE(log.Contains("User score report SUCCESSFUL!"));
    ASSERT_EQ(KeptScores().size(), 1u);
    // Checks that the finished game was carried over field by field, with elapsedTime arriving as
    // elapsed and bestMatchStreak as matchStreak. The moment is stamped on the device, so only its
    // presence can be checked.
    const ScoreData& kept = KeptScores()[0];
    EXPECT_EQ(kept.localId, User().LocalId);
    EXPECT_EQ(kept.boardId, BOARD);
    EXPECT_EQ(kept.gameMode, MODE);
    EXPECT_EQ(kept.themeId, THEME);
    EXPECT_EQ(kept.score, 1830);
    EXPECT_EQ(kept.moves, 12);
    EXPECT_EQ(kept.elapsed, 80.5f);
    EXPECT_EQ(kept.matchStreak, 12);
    EXPECT_GT(kept.scoreAt, 0);
    // Written to the device at once.
    SaveManager::ResetForTests();
    EXPECT_TRUE(std::filesystem::exists(dataFolder / "saves" / "tilvo.local.save"));
}

INSTANTIATE_TEST_SUITE_P(
    BackendClient, KeptResults,
    ::testing::Values(
        KeptCase{"NotSignedIn", [](BackendClient&, ServerProcess&, UserData& user) { user.logged = false; },
                 "CANNOT ADD SCORE since NOT logged in or had ERROR...", LogLevel::Warning},
        KeptCase{"InError", [](BackendClient&, ServerProcess&, UserData&) { SaveManager::Current().SetUserError(); },
                 "CANNOT ADD SCORE since NOT logged in or had ERROR...", LogLevel::Warning},
        KeptCase{"RefusedToken", [](BackendClient&, ServerProcess&, UserData& user) { user.AuthToken = "not-a-token"; },
                 "User failed to save data", LogLevel::Error},
        KeptCase{"ServerGone", [](BackendClient&, ServerProcess& server, UserData&) { server.Signal(SIGKILL); },
                 "User failed to save data", LogLevel::Error}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BackendClient, ASaveFolderThatTakesNoWritesIsToldOnceAndAResultKeptInMemoryIsSentLater) {
    apiDeadlineMs = 1000;  // the result sent while the server is stopped fails within a second
    // A normal run first, so that the folder holds an account to load once it stops taking writes.
    StartRun();
    EndRun();
    const std::string told = "Saved Progress: Your progress cannot be saved on this device.\nThe game goes on, but what you play is kept only until it closes.";
    // Stays in force to the end of the test. The server was started in SetUp, before the limit, so
    // its own storage still works.
    UnwritableSaves unwritable(dataFolder / "saves");
    StartRun();  // the sign-in's new token is the start's first write, and it fails
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Failed to save data to " + (dataFolder / "saves" / "tilvo.remote.save").string()));
    EXPECT_TRUE(User().logged) << "signed in from the save it could read";
    auto shown = OpenMessageBoxes();
    EXPECT_EQ(std::count(shown.begin(), shown.end(), told), 1);

    // A result the backend cannot take is kept in memory, and goes with the next one it takes.
    server->Freeze(true);
    PlayWholeGame();
    server->Freeze(false);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "User failed to save data"));
    ASSERT_EQ(KeptScores().size(), 1u);
    PlayWholeGame();
    // Waits for the list to empty rather than for a fixed time, since the kept result goes out in
    // a request of its own.
    Settle([&] { return KeptScores().empty(); });
    EXPECT_TRUE(log.Contains("Kept result delivered"));
    const nlohmann::json bests = ServerBests();
    ASSERT_EQ(bests["scores"].size(), 1u) << bests.dump();
    // Two games on the server show that both the kept result and the later one arrived, and
    // neither of them twice.
    EXPECT_EQ(bests["scores"][0]["games"], 2);
    shown = OpenMessageBoxes();
    EXPECT_LE(std::count(shown.begin(), shown.end(), told), 1) << "told once, however many saves failed";
    // More than one failed write is needed for the check above to mean something: it shows that
    // later failures did not open another box.
    EXPECT_GT(log.Count("Failed to save data to " + (dataFolder / "saves" / "tilvo.remote.save").string()), 1);
}

TEST_F(BackendClient, ADeepLinkOfAHundredKilobytesIsCutAndTheSignUpGoesThrough) {
    // The part before the filler is 19 bytes long, so the link has 131,000 + 19 = 131,019 bytes,
    // the number the warning must name.
    Environment::SetOpenUrl("tilvo://play?board=" + std::string(131'000, 'b'));
    StartRun();
    // The link is kept for the whole process, so it is cleared once the run has read it; otherwise
    // later tests would start with it.
    Environment::SetOpenUrl("");
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "ENVIRONMENT The link the app was opened with is 131019 bytes long; kept its first 2048"));
    EXPECT_TRUE(log.Contains("Sign up succeeded"));
    EXPECT_TRUE(User().logged);
}

TEST_F(BackendClient, AFirstStartWithoutTheBackendStaysSignedOutAndKeepsItsResult) {
    server->Signal(SIGKILL);
    StartRun();
    EXPECT_TRUE(log.Contains(LogLevel::Error, "User failed to sign up"));
    // Without a password in the save, the next start will try to sign up again instead of signing
    // in.
    EXPECT_TRUE(User().Password.empty());
    EXPECT_FALSE(User().logged);
    PlayWholeGame();
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "CANNOT ADD SCORE since NOT logged in or had ERROR..."));
    ASSERT_EQ(KeptScores().size(), 1u);
    EXPECT_EQ(KeptScores()[0].boardId, BOARD);
}

TEST_F(BackendClient, AGameKilledDuringTheGameOverShakeKeepsItsResultOnce) {
    // With no server the result can only go to the device's list, and nothing can take it off
    // again during the test.
    server->Signal(SIGKILL);
    StartRun();
    game.gameManager->StartGame();
    player->RunFor(1.0f);
    // Stops at the first frame in the GameOver state, without settling, so the effect has only
    // just begun when the files are copied.
    while (GameState::Current().State != GameStates::GameOver) {
        game.gameManager->DoRandomMatch();
        player->Step();
    }
    // Killed here, while the board shakes: the files as they are now are what the next start finds.
    const auto saves = dataFolder / "saves";
    // The copy lies outside the data folder, where neither the end of the run nor the clearing of
    // the saves touches it.
    const auto killed = serverDir.Path() / "killed";
    std::filesystem::copy(saves, killed);
    // Closing the run properly may write more than a killed game could have. Its files are
    // therefore thrown away and replaced by the copy.
    EndRun();
    std::filesystem::remove_all(saves);
    std::filesystem::copy(killed, saves);

    log.Clear();
    StartRun();
    ASSERT_EQ(KeptScores().size(), 1u);
    // Counted on the device before the effect began, offline too.
    const GameStats* stats = Stats();
    ASSERT_NE(stats, nullptr);
    EXPECT_EQ(stats->GamesCompleted, 1);
    game.gameManager->StartGame();
    player->RunFor(1.0f);
    EXPECT_TRUE(log.Contains("Starting new game..."));
    // A resumed game that was already over could end once more and keep its result twice, so the
    // files from the moment of the kill must no longer hold a game in progress.
    EXPECT_FALSE(log.Contains("Resuming game in progress..."));
    EXPECT_EQ(KeptScores().size(), 1u) << "the result was kept once";
}

TEST_F(BackendClient, AGameFinishedOfflineReachesTheBestsAtTheNextStartAndLeavesTheDevice) {
    // This first run creates the account while the server is up. The next one then has a password
    // but no server to sign in to.
    StartRun();
    EndRun();
    server->Signal(SIGKILL);
    StartRun();
    PlayWholeGame();
    ASSERT_EQ(KeptScores().size(), 1u);
    const int score = KeptScores()[0].score;
    EndRun();

    // Same data folder, so the account made in the first run is still known and the sign-in at the
    // next start succeeds.
    RestartServer();
    log.Clear();
    StartRun();
    EXPECT_TRUE(log.Contains("Kept result delivered"));
    EXPECT_TRUE(KeptScores().empty());
    const nlohmann::json bests = ServerBests();
    ASSERT_EQ(bests["scores"].size(), 1u) << bests.dump();
    EXPECT_EQ(bests["scores"][0]["score"], score);
    // Sent before my-data was asked for, so the rebuilt statistics have it.
    const GameStats* stats = Stats();
    ASSERT_NE(stats, nullptr);
    EXPECT_EQ(stats->BestScore, score);
    EndRun();
    StartRun();  // and the device's save no longer holds it
    EXPECT_TRUE(KeptScores().empty());
    EXPECT_FALSE(log.Contains("RUSER Sending a kept result"));
}

TEST_F(BackendClient, KeptResultsAreSentOnceEachAndImpossibleOnesAreDropped) {
    StartRun();
    // A copy of the first (its answer was lost), an impossible score, and a second game.
    EndRunKeeping({Kept(1830, 1), Kept(99999, 2), Kept(1830, 1), Kept(810, 3)});
    StartRun();
    // The copy also counts as delivered: the server answers it with success, which lets the device
    // drop it, but it adds no game. Hence three deliveries and only two games below.
    EXPECT_EQ(log.Count("Kept result delivered"), 3);
    EXPECT_TRUE(log.Contains(LogLevel::Warning,
                             "RUSER Kept result refused and dropped (SCORE-EIMPOSSIBLE: score is not one the board can produce): "
                             "tilvo.board.cube2x2 Unlimited tilvo.theme.food score 99999"));
    EXPECT_TRUE(KeptScores().empty());
    const nlohmann::json bests = ServerBests();
    ASSERT_EQ(bests["scores"].size(), 1u) << bests.dump();
    EXPECT_EQ(bests["scores"][0]["score"], 1830);
    EXPECT_EQ(bests["scores"][0]["games"], 2);
    EXPECT_EQ(Stats()->GamesCompleted, 2);
}

TEST_F(BackendClient, AFailedSendEndsTheRoundAndKeepsTheRestForNextTime) {
    StartRun();
    // Results are sent in list order, so a failure on the middle one shows both that the first got
    // through and that the last was not tried.
    EndRunKeeping({Kept(1830, 1), Kept(1110, 2), Kept(810, 3)});
    // The server's storage fails on the second result: its answer is a server error, not a refusal.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(ServerDb().c_str(), &db), SQLITE_OK);
    sqlite3_busy_timeout(db, 10'000);  // the running server may hold the database a moment
    // A trigger is part of the database itself, so it also applies to the connection of the
    // running server. It aborts only the insert of 1110 and leaves the rest of the storage
    // working.
    ASSERT_EQ(sqlite3_exec(db, "CREATE TRIGGER fail_1110 BEFORE INSERT ON scores WHEN NEW.score = 1110 BEGIN SELECT RAISE(ABORT, 'disk trouble'); END",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    StartRun();
    // Just one delivery: 810 would have been accepted, so its absence shows that the round stopped
    // at the failure.
    EXPECT_EQ(log.Count("Kept result delivered"), 1);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Failed to deliver a kept result"));
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "RUSER 2 kept results stay on the device for the next sign-in"));
    // A failed round does not break the sign-in chain; the bests are still fetched afterwards.
    EXPECT_TRUE(log.Contains("Get MyData SUCCESSFUL!"));
    ASSERT_EQ(KeptScores().size(), 2u);
    // The unsent results keep their order, so the next round starts with the one that failed.
    EXPECT_EQ(KeptScores()[0].score, 1110);
    EXPECT_EQ(KeptScores()[1].score, 810);

    ASSERT_EQ(sqlite3_exec(db, "DROP TRIGGER fail_1110", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    EndRun();
    StartRun();
    EXPECT_TRUE(KeptScores().empty());
    // One game from the first round and two from this one. The aborted insert left nothing behind,
    // so 1110 is counted once.
    EXPECT_EQ(ServerBests()["scores"][0]["games"], 3);
}

namespace {

// The real server behind a relay that answers the send of one result, picked by its score, as the
// server answers in a given moment, and passes everything else on.
class ScoreRelay {
public:
    struct Answer {
        int score;  // the result it stands in for
        int status;
        std::string body;
    };

    // The routes run on the relay's own threads while the test changes the answer from its thread,
    // so the answer is read and written only under the mutex. Routes are registered before Start,
    // so no request meets a relay without them.
    explicit ScoreRelay(int serverPort) : _port(serverPort) {
        _relay.Routes().Post(".*", [this](const httplib::Request& req, httplib::Response& res) {
            if (req.path == "/score") {
                std::lock_guard lock(_mutex);
                // Parsing without exceptions turns a bad body into a value that is not an object,
                // and the request is simply passed on. A missing score reads as -1, which matches
                // none of the results used here.
                const auto sent = nlohmann::json::parse(req.body, nullptr, false);
                if (_answer && sent.is_object() && sent.value("score", -1) == _answer->score) {
                    res.status = _answer->status;
                    res.set_content(_answer->body, "application/json");
                    return;
                }
            }
            // Each request gets its own client, so handlers running at the same time share no
            // connection. The lock was released with the block above and is not held while the
            // server works.
            httplib::Client server("127.0.0.1", _port);
            Pass(server.Post(req.path, req.body, req.get_header_value("Content-Type")), res);
        });
        _relay.Routes().Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
            httplib::Client server("127.0.0.1", _port);
            // The target includes the query string, which req.path leaves out; the ids and tokens
            // of the GET requests travel there.
            Pass(server.Get(req.target), res);
        });
        _relay.Start();
    }
    void AnswerWith(std::optional<Answer> answer) {
        std::lock_guard lock(_mutex);
        _answer = std::move(answer);
    }
    std::string Url() const { return _relay.Url(""); }

private:
    static void Pass(const httplib::Result& answer, httplib::Response& res) {
        // No answer from the server becomes a 502, so the game sees a failed request and not an
        // empty success.
        if (!answer) {
            res.status = 502;
            return;
        }
        res.status = answer->status;
        res.set_content(answer->body, answer->get_header_value("Content-Type"));
    }

    int _port;
    engine::test::LoopbackServer _relay;
    std::mutex _mutex;
    std::optional<Answer> _answer;
};

struct ResendCase {
    const char* name;
    int status;
    const char* code;
    const char* message;
    bool kept;  // only a refusal of the result itself drops it
};
// Found by googletest through the namespace of the type. Without it a failing case would print the
// raw bytes of the struct instead of its name.
void PrintTo(const ResendCase& c, std::ostream* os) { *os << c.name; }

}  // namespace

// Puts the relay between game and server. Only the game's traffic goes through it: ServerBests
// still asks the server itself and sees what was really stored.
class KeptResend : public BackendClient, public ::testing::WithParamInterface<ResendCase> {
protected:
    void SetUp() override {
        // The server must be running first, because the relay needs its port. Both exist before
        // the test body starts a run and the address is asked for.
        BackendClient::SetUp();
        relay = std::make_unique<ScoreRelay>(server->Port());
    }
    std::string BackendUrl() const override { return relay->Url(); }
    std::unique_ptr<ScoreRelay> relay;
};

// Beside a send that fails outright (above): every answer the server gives a kept result, each
// with the status it has, and whether the result stays on the device.
TEST_P(KeptResend, AKeptResultIsDroppedOnlyWhenTheResultItselfIsRefused) {
    const ResendCase& c = GetParam();
    StartRun();
    EndRunKeeping({Kept(1830, 1), Kept(1110, 2)});
    const std::string body = nlohmann::json{{"error", 1}, {"message", c.message}, {"code", c.code}}.dump();
    // Only 1110 gets the prepared answer. 1830 reaches the real server, which shows that the
    // connection and the sign-in are in order.
    relay->AnswerWith(ScoreRelay::Answer{1110, c.status, body});
    StartRun();
    EXPECT_EQ(log.Count("Kept result delivered"), 1) << "the first went through";
    const std::string dropped = std::string("RUSER Kept result refused and dropped (") + c.code + ": " + c.message +
                                "): tilvo.board.cube2x2 Unlimited tilvo.theme.food score 1110";
    if (c.kept) {
        EXPECT_TRUE(log.Contains(LogLevel::Error, "Failed to deliver a kept result"));
        EXPECT_TRUE(log.Contains(LogLevel::Warning, "RUSER 1 kept results stay on the device for the next sign-in"));
        EXPECT_FALSE(log.Contains(dropped));
        // The accepted 1830 has left the list and 1110 is still there, so each result is judged by
        // its own answer.
        ASSERT_EQ(KeptScores().size(), 1u);
        EXPECT_EQ(KeptScores()[0].score, 1110);
        // Kept in the device's save: the next start, with the server taking it, delivers it.
        relay->AnswerWith(std::nullopt);
        EndRun();
        log.Clear();
        StartRun();
        EXPECT_EQ(log.Count("Kept result delivered"), 1);
        EXPECT_TRUE(KeptScores().empty());
        // 1830 from the first round and 1110 from this one make two games.
        EXPECT_EQ(ServerBests()["scores"][0]["games"], 2);
    } else {
        EXPECT_TRUE(log.Contains(LogLevel::Warning, dropped));
        EXPECT_FALSE(log.Contains("kept results stay on the device"));
        EXPECT_TRUE(KeptScores().empty());
        EndRun();
        // The relay would still refuse 1110, but the list is empty and nothing is sent. The
        // server's count stays at the one game, 1830.
        StartRun();
        EXPECT_TRUE(KeptScores().empty()) << "gone from the device's save too";
        EXPECT_EQ(ServerBests()["scores"][0]["games"], 1);
    }
}

// The answers as the server writes them: a refused token (ServiceContext::Authenticate) and the
// result rate (ScoreHandler) with 200, storage away (Routes) with 503; refusals of the result
// with 200.
INSTANTIATE_TEST_SUITE_P(
    BackendClient, KeptResend,
    ::testing::Values(ResendCase{"TokenNotAccepted", 200, "AUTH-EINVALID", "token not accepted", true},
                      ResendCase{"TooManyResults", 200, "RATE-ELIMIT", "too many results; try again later", true},
                      ResendCase{"StorageAway", 503, "SERVER-EUNAVAILABLE", "storage is unavailable; try again later", true},
                      ResendCase{"UnknownTheme", 200, "SCORE-ETHEME", "unknown theme", false},
                      ResendCase{"ValueOutOfRange", 200, "REQ-ERANGE", "elapsed is out of range", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BackendClient, TheDeviceKeepsAtMostItsCapOfResultsDroppingTheOldest) {
    StartRun();
    std::vector<ScoreData> kept;
    // Fills the list exactly to its cap, using the index as score and as moment. The oldest entry
    // is thus the one with score 0, and the next addition must push it out.
    for (std::size_t i = 0; i < RemoteUser::MAX_KEPT_SCORES; ++i) kept.push_back(Kept(static_cast<int>(i), static_cast<std::int64_t>(i)));
    KeptScores() = kept;
    // Signed out, the result goes straight to the kept list within the call, so the checks need no
    // waiting.
    User().logged = false;
    TilvoUser::Current().SaveScore(FinishedGame(1830));
    EXPECT_TRUE(log.Contains(LogLevel::Warning,
                             "RUSER Too many results kept on the device; dropping the oldest: tilvo.board.cube2x2 Unlimited tilvo.theme.food score 0"));
    ASSERT_EQ(KeptScores().size(), RemoteUser::MAX_KEPT_SCORES);
    // Entry 0 is gone, 1 has moved to the front and the new result stands at the end: one out, one
    // in, and the size is unchanged.
    EXPECT_EQ(KeptScores().front().score, 1);
    EXPECT_EQ(KeptScores().back().score, 1830);
}

TEST_F(BackendClient, LeaderboardsArriveParsedIntoTheirRecords) {
    StartRun();
    TilvoUser::Current().SaveScore(FinishedGame(1830));
    Settle();
    int calls = 0;
    ApiData::Leaderboard boards[3];
    TilvoUser::Current().GetLeaderboard(BOARD, MODE, THEME, [&](bool error, const ApiData::Leaderboard* score,
                                                                const ApiData::Leaderboard* time,
                                                                const ApiData::Leaderboard* moves) {
        ++calls;
        // A failed assertion leaves only this lambda, but that is enough to keep the pointers from
        // being read after an error. The records are copied here, so the checks below do not
        // depend on how long the pointers stay valid.
        ASSERT_FALSE(error);
        boards[0] = *score;
        boards[1] = *time;
        boards[2] = *moves;
    });
    Settle([&] { return calls > 0; });
    EXPECT_TRUE(log.Contains("Leaderboard get SUCCESSFUL!"));
    // Indexed by leaderboard type, like the names below: 0 is the score, 1 the time and 2 the
    // moves, all held as float values.
    const float values[] = {1830, 80.5f, 12};
    const char* names[] = {"Score", "Time", "Moves"};
    for (int type = 0; type < 3; ++type) {
        const ApiData::Leaderboard& board = boards[type];
        EXPECT_EQ(board.lbType, type);
        EXPECT_EQ(board.GetTypeName(), names[type]);
        EXPECT_EQ(board.boardId, BOARD);
        EXPECT_EQ(board.mode, MODE);
        EXPECT_EQ(board.themeId, THEME);
        ASSERT_EQ(board.entries.size(), 1u);
        EXPECT_EQ(board.entries[0].player, User().Name);
        EXPECT_EQ(board.entries[0].localId, User().LocalId);
        EXPECT_EQ(board.entries[0].rank, 1);
        EXPECT_EQ(board.entries[0].value, values[type]);
    }

    // Refused while signed out: nothing is sent and the callback hears a failure, once.
    User().logged = false;
    bool refused = false;
    TilvoUser::Current().GetLeaderboard(BOARD, MODE, THEME, [&](bool error, auto, auto, auto) {
        ++calls;
        refused = error;
    });
    Settle();
    // A few more frames give a second callback the chance to show up. The total must be 2: one
    // call for the answer above and one for this refusal.
    player->Step(5);
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(refused);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "CANNOT GET Leaderboard since NOT logged in or had ERROR..."));
}

TEST_F(BackendClient, ErrorRepliesChangeNothingAndLeaveTheErrorFlagAsItWas) {
    StartRun();
    TilvoUser::Current().SaveScore(FinishedGame(1830));
    Settle();
    GameStatsManager::Current().Reset();
    // An entry that exists only on the device. A rebuild from the backend would wipe it, so it
    // shows below whether the failed request touched the statistics.
    GameStatsManager::Current().OnGameStarted(BOARD, MODE, "tilvo.theme.local");
    const std::string goodToken = User().AuthToken;
    // The user still counts as signed in, so the requests really go out and the server refuses
    // them; the checks on the device do not step in first.
    User().AuthToken = "not-a-token";
    log.Clear();

    const int uploadsBefore = log.Count("User save SUCCESSFUL!");
    TilvoUser::Current().GetMyData(nullptr);
    TilvoUser::Current().Save();
    Settle();
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Failed to get MyData"));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "User failed to save data"));
    EXPECT_EQ(log.Count("User save SUCCESSFUL!"), uploadsBefore);  // no upload after a failed my-data
    EXPECT_NE(Stats("tilvo.theme.local"), nullptr);                // statistics untouched
    // The server does hold a result for this key. Finding nothing here shows that the error reply
    // was not used for a rebuild.
    EXPECT_EQ(Stats(), nullptr);
    EXPECT_FALSE(User().error);

    // A blocked account refuses the gated operations; a success clears the flag.
    User().AuthToken = goodToken;
    SaveManager::Current().SetUserError();
    TilvoUser::Current().Save();
    TilvoUser::Current().GetMyData(nullptr);
    Settle();
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "CANNOT SAVE since NOT logged in or had ERROR..."));
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "CANNOT GET MyData since NOT logged in or had ERROR..."));
    // Returns true when the reply carries an error, even though the request itself went through.
    // The flag set above must survive it: only a success clears it.
    EXPECT_TRUE(TilvoUtilities::CheckError(false, R"({"error":2,"code":"ANY"})", "ok", "failed"));
    EXPECT_TRUE(User().error);
    TilvoUser::Current().Signin();  // not gated: a successful sign-in lifts the block
    Settle();
    EXPECT_FALSE(User().error);
    EXPECT_NE(Stats(), nullptr);  // and the my-data that follows rebuilds the bests
}

TEST_F(BackendClient, RepairMyScoresReplacesTheStatisticsWithTheBackendsBests) {
    StartRun();
    User().logged = false;
    UserUtils::RepairMyScores();
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "CANNOT REPAIR High Scores since NOT logged in or had ERROR..."));
    // Only the flag was changed, the token is still good, so setting it back is enough to continue
    // without a new sign-in.
    User().logged = true;

    // No bests yet: the statistics end up empty, saved and uploaded.
    GameStatsManager::Current().OnGameStarted(BOARD, MODE, "tilvo.theme.local");
    UserUtils::RepairMyScores();
    Settle();
    EXPECT_TRUE(User().gameStats->Stats.empty());
    EXPECT_TRUE(log.Contains("User save SUCCESSFUL!"));

    TilvoUser::Current().SaveScore(FinishedGame(1830));
    Settle();
    UserUtils::RepairMyScores();
    Settle();
    ASSERT_EQ(User().gameStats->Stats.size(), 1u);
    EXPECT_EQ(Stats()->BestScore, 1830);
}

TEST_F(BackendClient, WebHelperHandsBodiesAndFailuresToItsCallback) {
    StartRun();
    // `done` tells a callback that never ran from one that reported success with an empty text.
    struct Outcome {
        bool done = false, error = false;
        std::string text;
    };
    Outcome themes, missing, posted;
    WebHelper& web = *game.webHelper;
    web.Get(Url("/themes"), "", [&](bool error, const std::string& text) { themes = {true, error, text}; });
    web.Get(Url("/no-such-path"), "a=1", [&](bool error, const std::string& text) { missing = {true, error, text}; });
    web.PostJson(Url("/event"), R"({"Time":1,"Name":"app_start","User":"u","Data":""})",
                 [&](bool error, const std::string& text) { posted = {true, error, text}; });
    // The callbacks write to locals of this test, so all three must have run before it goes on.
    // Their order does not matter.
    Settle([&] { return themes.done && missing.done && posted.done; });
    EXPECT_TRUE(log.Contains("DOGET " + Url("/themes") + "  ..."));
    EXPECT_FALSE(themes.error);
    EXPECT_NE(themes.text.find("\"themes\""), std::string::npos);
    EXPECT_TRUE(missing.error);  // status 400 or above: the engine's description, not the body
    EXPECT_EQ(missing.text.find("\"error\""), std::string::npos) << missing.text;
    EXPECT_FALSE(missing.text.empty());
    EXPECT_FALSE(posted.error) << posted.text;
}

TEST_F(BackendClient, TheUploadedSaveCarriesNoCredentialsWhileTheDeviceKeepsThem) {
    StartRun();
    SocialData& social = *SaveManager::Current().GetRemoteData().Social;
    social.FBToken = "fb-access-token";
    social.AppleAuthCode = "apple-code";
    const nlohmann::json upload = nlohmann::json::parse(RemoteUser::SaveDataForUpload());
    // The keys stay in the upload with empty values, so the record keeps its shape and only the
    // secrets are taken out.
    for (const char* key : {"Password", "AuthToken"}) EXPECT_EQ(upload["User"][key], "") << key;
    for (const char* key : {"FBToken", "FBAuthCode", "GToken", "GAuthCode", "AppleToken", "AppleAuthCode"})
        EXPECT_EQ(upload["Social"][key], "") << key;
    EXPECT_EQ(upload["User"]["LocalId"], User().LocalId);
    EXPECT_EQ(upload["User"]["Name"], User().Name);
    // The live save must still hold what the upload left out; blanking it there would cost the
    // device its account at the next start.
    EXPECT_FALSE(User().Password.empty());
    EXPECT_FALSE(User().AuthToken.empty());
    EXPECT_EQ(social.FBToken, "fb-access-token");
    EXPECT_EQ(social.AppleAuthCode, "apple-code");
    // Adds the two made-up tokens to the values TearDown looks for, so the log is searched for
    // them too.
    secrets.insert(secrets.end(), {"fb-access-token", "apple-code"});
}

TEST_F(BackendClient, GameEventsArePostedToTheBackendAsJson) {
    StartRun();
    PlayWholeGame();
    const std::string id = User().LocalId;
    int starts = 0, ends = 0;
    for (const std::string& line : log.Texts()) {
        // Events are logged as the JSON that is posted. The opening key picks them out from all
        // other lines, and the ordered parse then checks the order of the fields.
        if (line.rfind("{\"Time\":", 0) != 0) continue;
        const nlohmann::ordered_json event = nlohmann::ordered_json::parse(line);
        std::vector<std::string> keys;
        for (const auto& item : event.items()) keys.push_back(item.key());
        EXPECT_EQ(keys, (std::vector<std::string>{"Time", "Name", "User", "Data"}));
        EXPECT_TRUE(event["Time"].is_number_integer());
        EXPECT_EQ(event["User"], engine::MaskLocalId(id));  // masked in the log; the stored events below carry it
        const std::string data = event["Data"];
        if (event["Name"] == "game_start") {
            ++starts;
            EXPECT_EQ(data, std::string("boardId=") + BOARD + "&themeId=" + THEME + "&mode=" + MODE);
        }
        if (event["Name"] == "game_end") {
            ++ends;
            // The elapsed time differs from run to run, so the text is checked in two pieces:
            // everything up to its value, then the fixed counts after it.
            EXPECT_EQ(data.rfind(std::string("boardId=") + BOARD + "&themeId=" + THEME + "&mode=" + MODE + "&elapsed=", 0), 0u) << data;
            EXPECT_NE(data.find("&matches=12&moves=12&score="), std::string::npos) << data;
        }
    }
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(ends, 1);
    // app_start, game_start and game_end each answered by the backend.
    EXPECT_EQ(log.Count(R"(Error: False; Text: {"error":0,"message":"","code":""})"), 3);
    // SIGTERM lets the server shut down in order. A SIGKILL would lose events that are still
    // queued, and the count below would fall short.
    server->Signal(SIGTERM);  // writes the queued events
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(ServerDb().c_str(), &db), SQLITE_OK);
    sqlite3_busy_timeout(db, 10'000);  // the running server may hold the database a moment
    sqlite3_stmt* q = nullptr;
    sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM events WHERE user_id = ?1", -1, &q, nullptr);
    // SQLITE_TRANSIENT makes SQLite take its own copy of the id, so the binding does not depend on
    // the string's lifetime.
    sqlite3_bind_text(q, 1, id.c_str(), -1, SQLITE_TRANSIENT);
    ASSERT_EQ(sqlite3_step(q), SQLITE_ROW);
    // The same three events as counted above, found by the unmasked id: masking applies to the log
    // and not to what is sent.
    EXPECT_EQ(sqlite3_column_int(q, 0), 3);
    sqlite3_finalize(q);
    sqlite3_close(db);
}

TEST_F(BackendClient, WithTheBackendOffTheUserIsLocal) {
    GameMaster::RestoreBuiltInSettings();
    GameSettings::Current().internal_backend = false;
    // The user and analytics objects are made anew at their next use. They must be reset after the
    // setting is switched off, or ones made for the backend could remain.
    TilvoUser::ResetForTests();
    TilvoAnalytics::ResetForTests();
    // The scene is put together by hand instead of with StartRun, so the runtime can be created
    // with its network off.
    player = std::make_unique<engine::HeadlessPlayer>(0.05f);
    runtime = std::make_unique<engine::EngineRuntime>(player->GetScene(), engine::EngineRuntimeOptions{.Network = false});
    game = ComposeGameScene(player->GetScene(), {tilvo::testing::FoodTheme()}, GameBoards());
    TilvoUser& user = TilvoUser::Current();
    EXPECT_TRUE(log.Contains("Creating LocalUser..."));
    user.Signin();
    EXPECT_TRUE(log.Contains("User signed in"));
    EXPECT_TRUE(User().logged);
    // No server hands out an id here, so the local one serves as both.
    EXPECT_EQ(User().RemoteId, User().LocalId);
    int calls = 0, refusals = 0;
    user.GetLeaderboard(BOARD, MODE, THEME, [&](bool error, auto, auto, auto) { refusals += error ? 1 : 0; });
    user.GetMyData([&](bool, const std::string&) { ++calls; });
    // Callbacks may arrive on a later frame, so a few frames pass before the counts are read. The
    // my-data callback stays silent, while the leaderboard one reports exactly one failure.
    player->Step(3);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(refusals, 1) << "a leaderboard without an account is a failure, not silence";
}

}  // namespace
