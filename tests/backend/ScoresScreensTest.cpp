// The my-scores and leaderboard screens in the composed game scene, against the real tilvo-server
// on loopback: the rows the player reads, the buttons as a finger presses them, and what is
// fetched when.
#include "GameSceneFixture.h"
#include "ServerProcess.h"
#include "UiFixture.h"

#include "analytics/TilvoAnalytics.h"
#include "app/BoardTemplates.h"
#include "app/ClickBinding.h"
#include "app/GameComposition.h"
#include "app/TestTheme.h"
#include "backend/TilvoApi.h"
#include "backend/TilvoUser.h"
#include "engine/core/Log.h"
#include "engine/runtime/EngineRuntime.h"
#include "engine/scene/HeadlessPlayer.h"
#include "engine/tween/TweenManager.h"
#include "engine/ui/UiImage.h"
#include "game/GameManager.h"
#include "model/GameData.h"
#include "model/GameMaster.h"
#include "model/GameState.h"
#include "persistence/SaveManager.h"
#include "screens/GameOverScreen.h"
#include "screens/LeaderboardScreen.h"
#include "screens/MyScoresScreen.h"
#include "stats/GameStatsManager.h"
#include "ui/ScreenManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

using namespace tilvo;
using engine::LogCapture;
using engine::LogLevel;
using server::test::ServerProcess;
using server::test::TempDir;

namespace {

const char* const BOARD = "tilvo.board.cube2x2";
const char* const MODE = "Unlimited";
const char* const FOOD = "tilvo.theme.food";
const char* const ANIMALS = "tilvo.theme.animals";
const char* const FRUITS = "tilvo.theme.fruits";

// Three themes the server also knows, each with enough pictures for the 2x2 board.
std::vector<std::shared_ptr<ThemeSO>> ThreeThemes() {
    std::vector<std::shared_ptr<ThemeSO>> out;
    for (const auto& [id, name] : {std::pair{FOOD, "Food"}, std::pair{ANIMALS, "Animals"}, std::pair{FRUITS, "Fruits"}}) {
        auto theme = std::make_shared<ThemeSO>();
        theme->ThemeId = id;
        theme->AssetName = name;
        theme->Pictures = GenerateTestTheme(12, 8);
        out.push_back(theme);
    }
    return out;
}

// A finished game on the 2x2 board.
GameData FinishedGame(const char* theme, int score, int moves, int streak) {
    GameData game;
    game.boardId = BOARD;
    game.themeId = theme;
    game.mode = MODE;
    game.elapsedTime = 80.5f;
    game.moves = moves;
    game.matches = 12;
    game.totalMatches = 12;
    game.bestMatchStreak = streak;
    game.score = score;
    return game;
}

engine::GameObject& Child(engine::RectTransform* parent, const std::string& path) {
    engine::GameObject* found = parent->GetGameObject().Find(path);
    EXPECT_NE(found, nullptr) << path;
    return *found;
}

std::string TextOf(engine::GameObject& object) { return object.GetComponent<engine::TextLabel>()->Text(); }

class ScoresScreens : public tilvo::testing::GameSceneFixture {
protected:
    void SetUp() override {
        GameSceneFixture::SetUp();
        server = ServerProcess::ForGame(serverDir.Path());
        ASSERT_GT(server->Port(), 0);
    }

    std::string Url(const std::string& path = "") const { return server->Url(path); }
    std::string BackendUrl() const override { return Url(); }
    std::vector<std::shared_ptr<ThemeSO>> Themes() const override { return ThreeThemes(); }

    // One start of the app up to the main menu, signed up, the server's theme list merged.
    void StartRun() {
        engine::Screen::Set(1280, 720, 96);
        GameSceneFixture::StartRun();
        screens = game.screenManager;
        lb = dynamic_cast<LeaderboardScreen*>(screens->leaderboardScreen);
        scores = dynamic_cast<MyScoresScreen*>(screens->myScoresScreen);
        ASSERT_NE(lb, nullptr);
        ASSERT_NE(scores, nullptr);
        UserData& user = User();
        user.lastBoard = BOARD;
        user.lastMode = MODE;
        user.lastThemeId = FOOD;
    }

    void SlideIn() { player->RunFor(0.7f); }

    UserData& User() { return *SaveManager::Current().GetRemoteData().User; }
    tilvo::testing::Finger Touch() { return {*player, *runtime}; }
    void Press(engine::Button* button) {
        ASSERT_NE(button, nullptr);
        Touch().Tap(tilvo::testing::CentreOf(*button));
    }
    int Fetches() const {
        const std::string request = "DOGET " + Url("/leaderboard") + " ";
        const std::vector<std::string> lines = log.Texts();
        return static_cast<int>(
            std::count_if(lines.begin(), lines.end(), [&](const std::string& line) { return line.rfind(request, 0) == 0; }));
    }

    // Another player's account and result, straight through the API.
    std::string SeedOtherPlayer(const char* theme, int score, int moves, double elapsed, int streak) {
        const nlohmann::json signup = server->PostJson("/signup", {{"localId", "other-device"}, {"environment", "{}"}});
        EXPECT_EQ(signup.value("error", -1), 0) << signup.dump();
        const nlohmann::json result = server->PostJson(
            "/score", {{"localId", "other-device"}, {"authToken", signup["token"]}, {"boardId", BOARD}, {"gameMode", MODE},
                       {"themeId", theme}, {"moves", moves}, {"elapsed", elapsed}, {"score", score},
                       {"scoreAt", 638400000000000000LL}, {"matchStreak", streak}, {"mismatchStreak", 1}});
        EXPECT_EQ(result.value("error", -1), 0) << result.dump();
        return signup["name"];
    }
    // 1830 in 12 moves with a streak of 12 (a perfect game) or 810 in 20 with 6, as the server's rules allow.
    void Submit(const char* theme, int score) {
        TilvoUser::Current().SaveScore(score == 1830 ? FinishedGame(theme, 1830, 12, 12) : FinishedGame(theme, 810, 20, 6));
        Settle();
        ASSERT_EQ(log.Count("User score report SUCCESSFUL!"), ++submitted);
    }

    // (rank, name, value) of every active row, in order.
    std::vector<std::vector<std::string>> Rows() {
        std::vector<std::vector<std::string>> out;
        engine::GameObject& content = lb->scrollableContent->GetGameObject();
        for (size_t i = 0; i < content.ChildCount(); ++i) {
            engine::GameObject& row = content.Child(i);
            if (!row.ActiveSelf()) continue;
            out.push_back({TextOf(*row.Find("Panel/Rank")), TextOf(*row.Find("Panel/Name")), TextOf(*row.Find("Panel/Value"))});
        }
        return out;
    }
    bool ListShown() const { return lb->LBContent->GetGameObject().ActiveSelf() && !lb->LBError->GetGameObject().ActiveSelf(); }
    bool ErrorShown() const { return !lb->LBContent->GetGameObject().ActiveSelf() && lb->LBError->GetGameObject().ActiveSelf(); }
    std::string PanelMessage() const { return TextOf(*lb->LBError->GetGameObject().Find("Message")); }
    engine::Color BaseOf(engine::Button* button) const { return button->BaseColor(); }

    TempDir serverDir;
    std::unique_ptr<ServerProcess> server;
    ScreenManager* screens = nullptr;
    LeaderboardScreen* lb = nullptr;
    MyScoresScreen* scores = nullptr;
    int submitted = 0;
};

using Table = std::vector<std::vector<std::string>>;

TEST_F(ScoresScreens, LeaderboardListsBothPlayersWithYouOnTheOwnGuestRowOnly) {
    StartRun();
    const std::string other = SeedOtherPlayer(FOOD, 810, 20, 90, 6);
    ASSERT_EQ(User().Name.rfind("guest", 0), 0u) << User().Name;
    Submit(FOOD, 1830);

    game.gameManager->OnClickLeaderboard();
    Settle([&] { return ListShown(); });
    SlideIn();
    EXPECT_TRUE(log.Contains("LBSCREEN Switching to theme " + std::string(FOOD)));
    EXPECT_TRUE(log.Contains("LBSCREEN Score LB has 2 entries."));
    EXPECT_TRUE(log.Contains("LBSCREEN Move LB has 2 entries."));
    EXPECT_EQ(TextOf(lb->Theme->GetGameObject()), "Food");
    // The catalogue's themes for the board, in id order (the server's list: the one after food is fruits).
    EXPECT_TRUE(std::is_sorted(lb->ActiveThemes.begin(), lb->ActiveThemes.end()));
    ASSERT_GT(lb->ActiveThemes.size(), static_cast<size_t>(lb->themeIndex + 1));
    ASSERT_EQ(lb->ActiveThemes[static_cast<size_t>(lb->themeIndex)], FOOD);
    ASSERT_EQ(lb->ActiveThemes[static_cast<size_t>(lb->themeIndex + 1)], FRUITS);
    EXPECT_EQ(Rows(), (Table{{" 1.", "YOU", "1,830"}, {" 2.", other, "810"}}));
    EXPECT_EQ(lb->leaderboardMap.at(FOOD)[0].entries.at(1).localId, "");  // the other player's id is not handed out
    for (const char* row : {"0", "1"})
        EXPECT_EQ(Child(lb->scrollableContent, std::string(row) + "/Panel/Avatar").GetComponent<engine::UiImage>()->texture,
                  lb->GuestPicture);
    EXPECT_EQ(BaseOf(lb->ScoreButton), lb->SelectedTypeColor);

    // The types come from the one fetch.
    Press(lb->TimeButton);
    EXPECT_EQ(Rows(), (Table{{" 1.", "YOU", "80.5"}, {" 2.", other, "90"}}));
    EXPECT_EQ(BaseOf(lb->TimeButton), lb->SelectedTypeColor);
    EXPECT_EQ(BaseOf(lb->ScoreButton), lb->UnselectedTypeColor);
    Press(lb->MovesButton);
    EXPECT_EQ(Rows(), (Table{{" 1.", "YOU", "12"}, {" 2.", other, "20"}}));
    EXPECT_TRUE(log.Contains("Type 2"));
    EXPECT_EQ(Fetches(), 1);

    // Nobody has played the next theme, so its boards are empty and the error panel shows;
    // stepping back shows the kept boards as scores without a request.
    Press(lb->NextThemeButton);
    Settle([&] { return ErrorShown(); });
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "LBSCREEN Leaderboard data for " + std::string(FRUITS) + " NOT found or EMPTY; skipping"));
    EXPECT_EQ(PanelMessage(), "No scores yet for this theme.");
    EXPECT_EQ(lb->currentThemeId, FRUITS);
    Press(lb->PrevThemeButton);
    Settle();
    EXPECT_TRUE(ListShown());
    EXPECT_EQ(Rows(), (Table{{" 1.", "YOU", "1,830"}, {" 2.", other, "810"}}));
    EXPECT_EQ(BaseOf(lb->ScoreButton), lb->SelectedTypeColor);
    EXPECT_EQ(Fetches(), 2);
    // An empty answer was not kept: the theme is asked again when it comes back.
    Press(lb->NextThemeButton);
    Settle([&] { return ErrorShown(); });
    EXPECT_EQ(Fetches(), 3);

    // The first theme has no previous one, the last no next one; a press there does nothing.
    lb->SwitchLeaderboard(BOARD, MODE, lb->ActiveThemes.front(), 0);
    Settle();
    EXPECT_TRUE(log.Contains("LBSCREEN Disabling PREV"));
    EXPECT_FALSE(lb->PrevThemeButton->IsInteractable());
    EXPECT_TRUE(lb->NextThemeButton->IsInteractable());
    const std::string last = lb->ActiveThemes.back();
    lb->SwitchLeaderboard(BOARD, MODE, last, 0);
    Settle();
    EXPECT_TRUE(log.Contains("LBSCREEN Disabling NEXT"));
    EXPECT_FALSE(lb->NextThemeButton->IsInteractable());
    EXPECT_TRUE(lb->PrevThemeButton->IsInteractable());
    Press(lb->NextThemeButton);
    EXPECT_EQ(lb->currentThemeId, last);

    // Closed and opened again: fetched anew.
    engine::Button& close = *lb->UIScreen->Find("Panel/Card/Face/CloseRow/Close")->GetComponent<engine::Button>();
    EXPECT_EQ(close.GetGameObject().GetComponent<ClickBinding>()->handler, "OnClickLeaderboardClose");
    Press(&close);
    SlideIn();
    EXPECT_EQ(screens->Top(), screens->GetMainMenuScreen());  // opened from the main menu, back there
    const int before = Fetches();
    game.gameManager->OnClickLeaderboard();
    Settle([&] { return ListShown(); });
    EXPECT_EQ(Fetches(), before + 1);
}

// The leaderboard says which board and mode it shows, steps through the boards that list a theme
// (keeping the theme), and the player's own row stands out from the others.
TEST_F(ScoresScreens, TheLeaderboardNamesItsBoardStepsThroughBoardsAndMarksTheOwnRow) {
    StartRun();
    const std::string other = SeedOtherPlayer(FOOD, 810, 20, 90, 6);
    Submit(FOOD, 1830);
    game.gameManager->OnClickLeaderboard();
    Settle([&] { return ListShown(); });
    SlideIn();
    EXPECT_EQ(TextOf(lb->BoardText->GetGameObject()), "Cube 2x2 \u00b7 Unlimited");
    ASSERT_EQ(Rows(), (Table{{" 1.", "YOU", "1,830"}, {" 2.", other, "810"}}));
    const auto rowColour = [&](int i) { return lb->scrollableContent->GetGameObject().Child(static_cast<size_t>(i)).GetComponent<engine::UiImage>()->color; };
    EXPECT_EQ(rowColour(0), lb->EntryHighlightColor) << "the player's own row";
    EXPECT_NE(rowColour(1), lb->EntryHighlightColor);
    EXPECT_TRUE(lb->PrevBoardButton->IsInteractable()) << "the tutorial comes before the 2x2";
    EXPECT_TRUE(lb->NextBoardButton->IsInteractable());

    const int asked = Fetches();
    Press(lb->PrevBoardButton);
    Settle([&] { return ErrorShown(); });  // nobody has played it
    EXPECT_TRUE(log.Contains("LBSCREEN Switching to board tilvo.board.tutorial"));
    EXPECT_EQ(TextOf(lb->BoardText->GetGameObject()), "Tutorial \u00b7 Unlimited");
    EXPECT_EQ(TextOf(lb->Theme->GetGameObject()), "Food") << "the theme stays where the board lists it";
    EXPECT_EQ(Fetches(), asked + 1);
    EXPECT_TRUE(ErrorShown());
    EXPECT_EQ(PanelMessage(), "No scores yet for this theme.");
    EXPECT_FALSE(lb->PrevBoardButton->IsInteractable()) << "the first board";

    Press(lb->NextBoardButton);
    Settle([&] { return ListShown(); });
    EXPECT_EQ(TextOf(lb->BoardText->GetGameObject()), "Cube 2x2 \u00b7 Unlimited");
    EXPECT_EQ(Rows(), (Table{{" 1.", "YOU", "1,830"}, {" 2.", other, "810"}}));
    EXPECT_EQ(rowColour(0), lb->EntryHighlightColor);
    EXPECT_EQ(Fetches(), asked + 2) << "asked again: what was kept belonged to this board's last showing";

    // A board that does not list the theme opens on its first.
    Press(lb->NextBoardButton);
    Settle([&] { return ErrorShown(); });  // nobody has played it
    EXPECT_EQ(TextOf(lb->BoardText->GetGameObject()), "Cube 3x3 \u00b7 Unlimited");
    ASSERT_FALSE(lb->ActiveThemes.empty());
    EXPECT_EQ(lb->currentThemeId, lb->ActiveThemes.front());
    // Stepping the theme stays on the board shown.
    Press(lb->NextThemeButton);
    Settle([&] { return ErrorShown(); });  // nobody has played it
    EXPECT_EQ(lb->currentBoard, "tilvo.board.cube3x3");
}

TEST_F(ScoresScreens, AFailedFetchShowsTheErrorPanelAndIsAskedAgainWhenTheThemeReturns) {
    StartRun();
    Submit(FOOD, 1830);
    TilvoApi::Current().endPoint = "http://127.0.0.1:1";  // nothing listens there
    game.gameManager->OnClickLeaderboard();
    Settle([&] { return ErrorShown(); });
    SlideIn();
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Failed to get Leaderboard"));

    TilvoApi::Current().endPoint = Url();
    SlideIn();
    Press(lb->NextThemeButton);
    Settle();
    Press(lb->PrevThemeButton);
    Settle([&] { return ListShown(); });
    EXPECT_EQ(Rows(), (Table{{" 1.", "YOU", "1,830"}}));
}

TEST_F(ScoresScreens, WithoutAnAccountTheLeaderboardSaysItCouldNotLoadAndAsksAgainWhenShownAgain) {
    server->Signal(SIGKILL);  // the first start cannot sign up: no account, no request can go out
    StartRun();
    const std::string refused = "CANNOT GET Leaderboard since NOT logged in or had ERROR...";
    for (int showing = 1; showing <= 2; ++showing) {
        SCOPED_TRACE(showing);
        game.gameManager->OnClickLeaderboard();
        SlideIn();
        EXPECT_TRUE(ErrorShown());
        EXPECT_EQ(PanelMessage(), "This leaderboard could not be loaded.\nPlease try again later.");
        EXPECT_EQ(log.Count(refused), showing);
        game.gameManager->OnClickLeaderboardClose();
        SlideIn();
    }
    EXPECT_EQ(Fetches(), 0);
}

TEST_F(ScoresScreens, ALateAnswerForAnotherThemeDoesNotReplaceTheShownList) {
    StartRun();
    Submit(FOOD, 1830);
    game.gameManager->OnClickLeaderboard();
    Settle([&] { return ListShown(); });
    SlideIn();
    ASSERT_GT(lb->themeIndex, 0);
    const std::string before = lb->ActiveThemes[static_cast<size_t>(lb->themeIndex - 1)];
    Submit(before.c_str(), 810);

    // Away to the theme before and straight back, before its answer is in.
    Press(lb->PrevThemeButton);
    ASSERT_EQ(lb->currentThemeId, before);
    ASSERT_GT(runtime->GetWebRequests()->InFlight(), 0);
    Press(lb->NextThemeButton);
    Settle();
    EXPECT_EQ(lb->currentThemeId, FOOD);
    EXPECT_EQ(Rows(), (Table{{" 1.", "YOU", "1,830"}}));
    EXPECT_EQ(lb->leaderboardMap.count(before), 1u);  // kept all the same
    // ... and shown from there when the player goes back to it.
    const int fetches = Fetches();
    Press(lb->PrevThemeButton);
    EXPECT_EQ(Rows(), (Table{{" 1.", "YOU", "810"}}));
    EXPECT_EQ(Fetches(), fetches);

    // A failed answer for a theme no longer on screen leaves the list too.
    Press(lb->NextThemeButton);
    Press(lb->NextThemeButton);  // fruits: nobody played it
    ASSERT_EQ(lb->currentThemeId, FRUITS);
    Press(lb->PrevThemeButton);
    Settle();
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "LBSCREEN Leaderboard data for " + std::string(FRUITS) + " NOT found or EMPTY; skipping"));
    EXPECT_TRUE(ListShown());
    EXPECT_EQ(Rows(), (Table{{" 1.", "YOU", "1,830"}}));
}

TEST_F(ScoresScreens, RowsFormatRanksValuesNamesAndPictures) {
    StartRun();
    game.gameManager->OnClickLeaderboard();
    Settle();
    const std::string own = User().LocalId;
    ApiData::Leaderboard board;
    auto add = [&](int rank, std::string player, std::string localId, float value, std::string picture = "") {
        board.entries.push_back({std::move(player), std::move(localId), std::move(picture), rank, value});
    };
    add(1, "guest01234", own, 1234);
    add(2, "Ada", own, 83.52f);                 // the player under a name of their own
    add(3, "guest55555", "", 12345678);         // another guest: no local id
    add(10, "guest77777", "someone-else", 0.5f);
    add(11, "Pixel", "", 7, Url("/downloads/images/pixel.png"));
    add(12, "Broken", "", 7, Url("/downloads/no-such-picture.png"));
    board.lbType = 1;  // times (and moves) in the general format
    lb->PopulateLeaderboard(board);
    EXPECT_EQ(Rows(), (Table{{" 1.", "YOU", "1234"},
                            {" 2.", "Ada", "83.52"},
                            {" 3.", "guest55555", "1.234568E+07"},
                            {" 10.", "guest77777", "0.5"},
                            {" 11.", "Pixel", "7"},
                            {" 12.", "Broken", "7"}}));
    // Scores as every other screen shows them.
    ApiData::Leaderboard byScore = board;
    byScore.lbType = 0;
    byScore.entries.resize(3);
    lb->PopulateLeaderboard(byScore);
    EXPECT_EQ(Rows(), (Table{{" 1.", "YOU", "1,234"}, {" 2.", "Ada", "84"}, {" 3.", "guest55555", "12,345,678"}}));
    lb->PopulateLeaderboard(board);
    // What the avatar shows: its picture, else its stand-in.
    auto avatar = [&](int row) {
        const auto* image = Child(lb->scrollableContent, std::to_string(row) + "/Panel/Avatar").GetComponent<engine::UiImage>();
        return image->texture ? image->texture : image->defaultTexture;
    };
    EXPECT_EQ(avatar(4), lb->GuestPicture);  // until it arrives
    Settle([&] { return avatar(4) != lb->GuestPicture; });
    EXPECT_TRUE(log.Contains("Setting texture for image/picture from " + Url("/downloads/images/pixel.png")));
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "Failed to retrieve picture from " + Url("/downloads/no-such-picture.png")));
    EXPECT_EQ(avatar(5), lb->GuestPicture);

    // A row that moves on before its picture arrives does not take the late picture.
    ApiData::Leaderboard slow;
    slow.entries.push_back({"Late", "", Url("/downloads/images/pixel.png?again"), 1, 1});
    lb->PopulateLeaderboard(slow);
    lb->PopulateLeaderboard(board);
    Settle();
    player->Step(2);
    EXPECT_EQ(avatar(0), lb->GuestPicture);

    // More entries than rows: the surplus is left out with a warning.
    ApiData::Leaderboard many;
    for (int i = 0; i < LeaderboardScreen::MAX_ITEMS + 3; ++i) many.entries.push_back({"p", "", "", i + 1, 1});
    lb->PopulateLeaderboard(many);
    EXPECT_EQ(Rows().size(), static_cast<size_t>(LeaderboardScreen::MAX_ITEMS));
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "LBSCREEN Leaderboard has too many entries 20; Ignoring..."));
    lb->OnTypeButtonClicked(4);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "LBSCREEN Unrecognized Leaderboard Type 4; Ignoring..."));
}

// One score, one look: the in-game display, the game over, my scores and the leaderboard all
// write 1830 the same way.
TEST_F(ScoresScreens, AScoreReadsTheSameOnEveryScreen) {
    StartRun();
    Submit(FOOD, 1830);
    GameStatsManager::Current().SetHighScores(BOARD, MODE, FOOD, 1830, 75, 12, 12);
    std::vector<std::string> shown;

    game.gameManager->SetScore(1830, 1830);  // a continued game's score
    shown.push_back(game.scoreText->Text());
    game.gameManager->SetScore(0, 1830);  // counted up after a match
    player->RunFor(0.6f);
    shown.push_back(game.scoreText->Text());

    game.gameManager->OnClickMyScores();
    SlideIn();
    shown.push_back(scores->ScoreText->Text());
    game.gameManager->CloseMyScores();
    SlideIn();

    game.gameManager->OnClickLeaderboard();
    Settle([&] { return ListShown(); });
    SlideIn();
    ASSERT_FALSE(Rows().empty());
    shown.push_back(Rows()[0][2]);
    game.gameManager->OnClickLeaderboardClose();
    SlideIn();

    GameData& played = *game.gameManager->GetGameData();
    played.boardId = BOARD;
    played.themeId = FOOD;
    played.score = 1830;
    screens->PushGameOver();
    SlideIn();
    shown.push_back(game.gameOver->ScoreText->Text());

    EXPECT_EQ(shown, std::vector<std::string>(5, "1,830"));
}

TEST_F(ScoresScreens, MyScoresOpensOnTheLastBoardAndThemeAndPagesWithAShake) {
    StartRun();
    GameStatsManager& stats = GameStatsManager::Current();
    stats.Reset();
    const char* otherMode = "Relaxed";
    stats.SetHighScores("tilvo.board.cube3x3", MODE, ANIMALS, 500, 3725, 40, 3);
    stats.SetHighScores(BOARD, MODE, FOOD, 1830, 75, 12, 12);
    stats.GetGameStats(BOARD, MODE, "tilvo.theme.gone");  // its theme left the catalogue
    stats.OnGameStarted(BOARD, otherMode, FOOD);          // started, never finished
    User().lastMode = otherMode;                          // the mode is not compared

    game.gameManager->OnClickMyScores();
    SlideIn();
    ASSERT_EQ(screens->Top(), scores);
    ASSERT_EQ(scores->stats.size(), 3u);
    auto page = [&] {
        return std::vector<std::string>{scores->ThemeText->Text(), scores->BoardText->Text(), scores->ScoreText->Text(),
                                        scores->TimeText->Text(), scores->MovesText->Text(), scores->StreakText->Text()};
    };
    using Page = std::vector<std::string>;
    EXPECT_EQ(scores->statIndex, 1);
    // Two pages of one theme: what each is for tells them apart.
    EXPECT_EQ(page(), (Page{"Food", "Cube 2x2 \u00b7 Unlimited", "1,830", "01:15", "12", "12"}));
    EXPECT_TRUE(scores->PrevThemeButton->IsInteractable());
    EXPECT_TRUE(scores->NextThemeButton->IsInteractable());

    // A step shakes the panel and shows the next page at once; the shake ends where it began.
    const engine::Vector2 rest = scores->ScorePanel->anchoredPosition;
    Press(scores->NextThemeButton);
    EXPECT_EQ(page(), (Page{"Food", "Cube 2x2 \u00b7 Relaxed", "0", "00:00", "0", "0"}));
    player->RunFor(0.3f);
    EXPECT_NE(scores->ScorePanel->anchoredPosition.x, rest.x);
    player->RunFor(1.0f);
    EXPECT_EQ(scores->ScorePanel->anchoredPosition.x, rest.x);
    EXPECT_EQ(scores->ScorePanel->anchoredPosition.y, rest.y);
    EXPECT_FALSE(scores->NextThemeButton->IsInteractable());

    Press(scores->PrevThemeButton);
    Press(scores->PrevThemeButton);
    EXPECT_EQ(page(), (Page{"Animals", "Cube 3x3 \u00b7 Unlimited", "500", "62:05", "40", "3"}));
    EXPECT_FALSE(scores->PrevThemeButton->IsInteractable());

    // Closed through the game manager's handler, bound by name.
    engine::Button& close = *scores->UIScreen->Find("Panel/Card/Face/Close")->GetComponent<engine::Button>();
    EXPECT_EQ(close.GetGameObject().GetComponent<ClickBinding>()->handler, "CloseMyScores");
    player->RunFor(1.0f);
    Press(&close);
    SlideIn();
    EXPECT_EQ(screens->Top(), screens->GetMainMenuScreen());  // opened from the main menu, back there
}

// At either end of My Scores a step asked for (by a key or pad where the button is off) does
// nothing: the same page, the panel still.
TEST_F(ScoresScreens, MyScoresStaysOnItsLastPageAndItsFirst) {
    StartRun();
    GameStatsManager& stats = GameStatsManager::Current();
    stats.Reset();
    stats.SetHighScores("tilvo.board.cube3x3", MODE, ANIMALS, 500, 3725, 40, 3);
    stats.SetHighScores(BOARD, MODE, FOOD, 1830, 75, 12, 12);
    stats.SetHighScores(BOARD, "Relaxed", FOOD, 1110, 90, 13, 6);
    game.gameManager->OnClickMyScores();
    SlideIn();
    ASSERT_EQ(screens->Top(), scores);
    ASSERT_EQ(scores->stats.size(), 3u);
    const engine::Vector2 rest = scores->ScorePanel->anchoredPosition;
    struct End {
        const char* which;
        int index;
        void (MyScoresScreen::*step)();
        engine::Button* MyScoresScreen::*off;
    };
    const End ends[] = {{"the last page", 2, &MyScoresScreen::OnClickNextTheme, &MyScoresScreen::NextThemeButton},
                        {"the first page", 0, &MyScoresScreen::OnClickPrevTheme, &MyScoresScreen::PrevThemeButton}};
    for (const End& end : ends) {
        SCOPED_TRACE(end.which);
        scores->SwitchScore(end.index);
        player->RunFor(0.2f);
        const std::string shown = scores->ThemeText->Text() + " " + scores->BoardText->Text() + " " + scores->ScoreText->Text();
        EXPECT_FALSE((scores->*end.off)->IsInteractable());
        (scores->*end.step)();
        player->Step(3);
        EXPECT_EQ(scores->statIndex, end.index);
        EXPECT_EQ(scores->ThemeText->Text() + " " + scores->BoardText->Text() + " " + scores->ScoreText->Text(), shown);
        EXPECT_EQ(scores->ScorePanel->anchoredPosition.x, rest.x) << "no shake";
        EXPECT_EQ(scores->ScorePanel->anchoredPosition.y, rest.y);
    }
}

TEST_F(ScoresScreens, MyScoresSaysSoWhenNoEntryBelongsToACataloguedTheme) {
    StartRun();
    GameStatsManager::Current().Reset();
    GameStatsManager::Current().SetHighScores(BOARD, MODE, "tilvo.theme.gone", 900, 60, 14, 4);
    game.gameManager->OnClickMyScores();
    SlideIn();
    ASSERT_EQ(screens->Top(), scores);
    EXPECT_TRUE(scores->EmptyText->GetGameObject().ActiveInHierarchy());
    EXPECT_EQ(scores->EmptyText->Text(), MyScoresScreen::NO_SCORES_TEXT);
    EXPECT_FALSE(scores->ScorePanel->GetGameObject().ActiveSelf());
    EXPECT_FALSE(scores->PrevThemeButton->IsInteractable());
    EXPECT_FALSE(scores->NextThemeButton->IsInteractable());

    // A game of a catalogued theme since: the next showing lists it.
    GameStatsManager::Current().SetHighScores(BOARD, MODE, FOOD, 1830, 75, 12, 12);
    game.gameManager->CloseMyScores();
    SlideIn();
    game.gameManager->OnClickMyScores();
    SlideIn();
    EXPECT_FALSE(scores->EmptyText->GetGameObject().ActiveSelf());
    EXPECT_TRUE(scores->ScorePanel->GetGameObject().ActiveInHierarchy());
    EXPECT_EQ(scores->ThemeText->Text(), "Food");
}

}  // namespace
