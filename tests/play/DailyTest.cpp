// The daily deal as the game plays it: one seed deals the same pictures on the same pieces in any
// scene, the day's deal comes from the last answer kept on the device (offline, by its rule), and
// the daily game is a game of its own mode that leaves a game in progress waiting.
#include "PlayFixture.h"

#include "backend/DailyChallenge.h"
#include "board/BoardHelper.h"
#include "engine/core/Random.h"
#include "persistence/LocalData.h"
#include "rules/DailyDeal.h"
#include "screens/GameOverScreen.h"
#include "screens/MainMenuScreen.h"
#include "stats/GameStatsManager.h"

#include <map>
#include <nlohmann/json.hpp>

using namespace tilvo;
using namespace tilvo::testing;
using rules::DailyDeal;

namespace {
constexpr engine::Ticks Jan4Noon = 639'346'608'000'000'000;  // 2027-01-04 12:00 UTC
constexpr engine::Ticks Day = 86'400 * engine::TicksPerSecond;

const std::vector<std::string> Pool{"tilvo.theme.animals", "tilvo.theme.faces", "tilvo.theme.food"};
const std::vector<std::string> BoardIds{"tilvo.board.tutorial", "tilvo.board.cube2x2", "tilvo.board.cube3x3", "tilvo.board.cube4x4"};

// The backend's answer for `date` by the shared rule, or with the seeds and rule given.
std::string Answer(const std::string& date, const std::string& rule = std::string(DailyDeal::kRule),
                   const std::map<std::string, std::string>& seeds = {}) {
    nlohmann::json boards = nlohmann::json::array();
    for (const std::string& board : BoardIds) {
        const std::uint64_t seed = DailyDeal::Seed(date, board);
        const auto given = seeds.find(board);
        boards.push_back({{"boardId", board},
                          {"themeId", DailyDeal::Theme(seed, Pool)},
                          {"seed", given != seeds.end() ? given->second : std::to_string(seed)}});
    }
    return nlohmann::json{{"error", 0}, {"message", ""}, {"code", ""}, {"date", date}, {"rule", rule}, {"themes", Pool}, {"boards", boards}}
        .dump();
}

std::map<std::string, int> Pictures(const GameData& game) {
    std::map<std::string, int> out;
    for (const auto& [name, piece] : *game.pieces) out[name] = piece.pictureIndex;
    return out;
}

class DailyDealOnDevice : public ::testing::Test {
protected:
    void SetUp() override {
        dataFolder = FreshFolder("tilvo-daily");
        SaveManager::SetDataFolder(dataFolder);
        SaveManager::ResetForTests();
        engine::Clock::SetUtcNow([this] { return now; });
    }
    void TearDown() override {
        engine::Clock::SetUtcNow(nullptr);
        SaveManager::ResetForTests();
        std::filesystem::remove_all(dataFolder);
    }
    std::filesystem::path dataFolder;
    engine::Ticks now = Jan4Noon;
};
}  // namespace

TEST_F(DailyDealOnDevice, OneSeedDealsEveryPieceAlikeOnTwoFreshScenes) {
    const auto theme = MakeTheme("tilvo.theme.animals", 48);
    for (const auto& board : GameBoards()) {
        const std::uint64_t seed = DailyDeal::Seed("2027-01-04", board->BoardId);
        std::map<std::string, int> dealt[2];
        for (int device = 0; device < 2; ++device) {
            // Each device's own platform random state: the deal must not depend on it.
            engine::Random::InitState(device == 0 ? 7u : 123456u);
            engine::HeadlessPlayer player;
            GameData record;
            BoardHelper helper(*board, player.GetScene().Instantiate(board->Board), *theme, record, seed);
            ASSERT_TRUE(helper.Ready()) << board->BoardId;
            for (const auto& [name, piece] : helper.Pieces()) {
                ASSERT_EQ(record.pieces->Find(name)->pictureIndex, piece->GetPictureIndex()) << name;
                EXPECT_FALSE(piece->IsOpen()) << name;
            }
            dealt[device] = Pictures(record);
        }
        ASSERT_EQ(dealt[0].size(), static_cast<std::size_t>(board->PieceCount())) << board->BoardId;
        EXPECT_EQ(dealt[0], dealt[1]) << board->BoardId;
        std::map<int, int> uses;
        for (const auto& [name, picture] : dealt[0]) ++uses[picture];
        EXPECT_EQ(uses.size(), static_cast<std::size_t>(board->MatchCount())) << board->BoardId;
        for (const auto& [picture, count] : uses) EXPECT_EQ(count, 2) << board->BoardId << " picture " << picture;

        // Another day's seed deals another board.
        engine::HeadlessPlayer player;
        GameData other;
        BoardHelper helper(*board, player.GetScene().Instantiate(board->Board), *theme, other,
                           DailyDeal::Seed("2027-01-05", board->BoardId));
        EXPECT_NE(Pictures(other), dealt[0]) << board->BoardId;
    }
}

TEST_F(DailyDealOnDevice, TheDayIsDealtFromTheLastAnswerKeptOnTheDevice) {
    DailyChallenge& daily = DailyChallenge::Current();
    EXPECT_TRUE(daily.Deals(DailyChallenge::Today()).empty()) << "no answer yet: no deal";
    EXPECT_EQ(DailyChallenge::Today(), "2027-01-04");
    // The answer's own seeds stand for its own day, whatever they are.
    ASSERT_TRUE(daily.TakeAnswer(false, Answer("2027-01-04", std::string(DailyDeal::kRule), {{"tilvo.board.cube2x2", "42"}})));

    // The app closed and started days later without the backend: the save still deals the day.
    SaveManager::Current().Save(SaveManager::SAVE_NAME);
    SaveManager::ResetForTests();
    now = Jan4Noon + 3 * Day;
    const std::string today = DailyChallenge::Today();
    ASSERT_EQ(today, "2027-01-07");
    const std::vector<DailyChallenge::Deal> deals = daily.Deals(today);
    ASSERT_EQ(deals.size(), BoardIds.size());
    for (const DailyChallenge::Deal& deal : deals) {
        EXPECT_EQ(deal.date, today);
        EXPECT_EQ(deal.seed, DailyDeal::Seed(today, deal.boardId)) << deal.boardId;
        EXPECT_EQ(deal.themeId, DailyDeal::Theme(deal.seed, Pool)) << deal.boardId;
    }
    EXPECT_EQ(daily.DealFor("2027-01-04", "tilvo.board.cube2x2")->seed, 42u);

    // A rule this game does not know deals only the answer's own day.
    ASSERT_TRUE(daily.TakeAnswer(false, Answer("2027-01-07", "tilvo-daily-2")));
    EXPECT_EQ(daily.Deals("2027-01-07").size(), BoardIds.size());
    EXPECT_TRUE(daily.Deals("2027-01-08").empty());
}

TEST_F(DailyDealOnDevice, AnAnswerThatCannotDealIsRefusedAndTheKeptOneStays) {
    DailyChallenge& daily = DailyChallenge::Current();
    ASSERT_TRUE(daily.TakeAnswer(false, Answer("2027-01-04")));
    const auto broken = [](auto change) {
        nlohmann::json answer = nlohmann::json::parse(Answer("2027-01-05"));
        change(answer);
        return answer.dump();
    };
    const std::pair<const char*, std::string> replies[] = {
        {"a transport failure", ""},
        {"an error reply", R"({"error":1,"message":"","code":"REQ-EBAD"})"},
        {"not JSON", "<html>"},
        {"no date", broken([](nlohmann::json& a) { a["date"] = "05/01/2027"; })},
        {"no boards", broken([](nlohmann::json& a) { a["boards"] = nlohmann::json::array(); })},
        {"a seed that is no number", broken([](nlohmann::json& a) { a["boards"][1]["seed"] = "-1"; })},
        {"a seed past 64 bits", broken([](nlohmann::json& a) { a["boards"][1]["seed"] = "18446744073709551616"; })},
        {"a board without a theme", broken([](nlohmann::json& a) { a["boards"][0]["themeId"] = ""; })},
    };
    for (const auto& [what, text] : replies) {
        EXPECT_FALSE(daily.TakeAnswer(text.empty(), text)) << what;
        EXPECT_EQ(SaveManager::Current().GetLocalData().Daily->date, "2027-01-04") << what;
    }
}

TEST_F(DailyDealOnDevice, TheFirstFinishOfADayAndBoardIsTheEntryLaterOnesArePractice) {
    DailyChallenge& daily = DailyChallenge::Current();
    EXPECT_TRUE(daily.RecordFinish("2027-01-04", "tilvo.board.cube2x2", 900));
    EXPECT_FALSE(daily.RecordFinish("2027-01-04", "tilvo.board.cube2x2", 1200));
    EXPECT_TRUE(daily.RecordFinish("2027-01-04", "tilvo.board.cube3x3", 500));
    daily.RecordRank("2027-01-04", "tilvo.board.cube2x2", 3);
    const DailyPlayData* played = daily.Played("2027-01-04", "tilvo.board.cube2x2");
    ASSERT_NE(played, nullptr);
    EXPECT_EQ(played->score, 900) << "the entry's score, not the practice's";
    EXPECT_EQ(played->plays, 2);
    EXPECT_EQ(played->rank, 3);
    // The next day is a day of its own; the day before yesterday is forgotten then.
    now = Jan4Noon + 2 * Day;
    EXPECT_TRUE(daily.RecordFinish("2027-01-06", "tilvo.board.cube2x2", 100));
    EXPECT_EQ(daily.Played("2027-01-04", "tilvo.board.cube2x2"), nullptr);
    EXPECT_EQ(GameOverScreen::DailyLine("Animals", true, 3), "Animals \u00b7 Rank 3 today");
    EXPECT_EQ(GameOverScreen::DailyLine("Animals", true, 0), "Animals \u00b7 Today's entry");
    EXPECT_EQ(GameOverScreen::DailyLine("Animals", false, 3), "Animals \u00b7 Practice round");
    EXPECT_EQ(MainMenuScreen::FormatDay("2027-01-04"), "Mon 4 Jan");
}

namespace {
class DailyGame : public PlayFixture {
protected:
    void BeforeComposition() override { engine::Clock::SetUtcNow([] { return Jan4Noon; }); }
    std::vector<std::shared_ptr<ThemeSO>> Themes() override {
        std::vector<std::shared_ptr<ThemeSO>> themes;
        for (const std::string& id : Pool) themes.push_back(MakeTheme(id, 48));
        return themes;
    }
    // The daily card's Play on the board chosen there, after the day's answer arrived.
    void PlayDaily(const std::string& boardId) {
        ASSERT_TRUE(DailyChallenge::Current().TakeAnswer(false, Answer("2027-01-04")));
        player->Step(2);
        ASSERT_FALSE(game.mainMenu->DailyBoard().empty()) << "the daily card offers no board";
        // Back to the card's first board, then on to the one wanted.
        for (std::size_t i = 0; i < BoardIds.size(); ++i) game.mainMenu->OnClickDailyPrevBoard();
        for (std::size_t i = 0; i < BoardIds.size() && game.mainMenu->DailyBoard() != boardId; ++i) game.mainMenu->OnClickDailyNextBoard();
        ASSERT_EQ(game.mainMenu->DailyBoard(), boardId);
        Manager().OnClickMainMenuDaily();
        player->Step(30);
    }
    void FinishGame() {
        while (Game().matches < Game().totalMatches) {
            const auto [a, b] = ClosedPair();
            ASSERT_FALSE(a.empty()) << "no pair left to find on the board";
            Manager().PieceSelected(Piece(a).GetGameObject());
            Manager().PieceSelected(Piece(b).GetGameObject());
            player->Step(12);
        }
        player->Step(80);  // the board's effect, then the game over
    }
};
}  // namespace

TEST_F(DailyGame, ADailyGameIsDealtByItsSeedAndLeavesTheGameInProgressWaiting) {
    if (HasFatalFailure()) return;
    // A game of the usual mode in progress, one pair found.
    StartFromMenus();
    player->Step(30);
    const auto [a, b] = ClosedPair();
    Manager().PieceSelected(Piece(a).GetGameObject());
    Manager().PieceSelected(Piece(b).GetGameObject());
    player->Step(12);
    const int waitingMatches = Game().matches;
    const std::map<std::string, int> waitingPictures = Pictures(Game());
    StopScene();
    StartScene();  // the app closed and started again: the main menu, the game still in progress

    ASSERT_NO_FATAL_FAILURE(PlayDaily("tilvo.board.cube3x3"));
    const LocalData& local = SaveManager::Current().GetLocalData();
    ASSERT_EQ(&Game(), local.DailyGame.get());
    EXPECT_EQ(Game().mode, "Daily");
    EXPECT_EQ(Game().boardId, "tilvo.board.cube3x3");
    const std::uint64_t seed = DailyDeal::Seed("2027-01-04", "tilvo.board.cube3x3");
    EXPECT_EQ(Game().themeId, DailyDeal::Theme(seed, Pool));
    EXPECT_EQ(SaveManager::Current().GetLocalData().Daily->gameDate, "2027-01-04");
    // The same deal as any scene dealing that seed.
    engine::HeadlessPlayer other;
    GameData expected;
    const BoardSO& board = *game.boards->Find("tilvo.board.cube3x3");
    BoardHelper(board, other.GetScene().Instantiate(board.Board), *MakeTheme(Game().themeId, 48), expected, seed);
    EXPECT_EQ(Pictures(Game()), Pictures(expected));
    EXPECT_EQ(Pictures(*local.Game), waitingPictures) << "the game in progress waits untouched";
    EXPECT_EQ(local.Game->matches, waitingMatches);

    const std::string theme = Game().themeId;
    ASSERT_NO_FATAL_FAILURE(FinishGame());
    // Counted under its own mode; its result kept (offline) with its day.
    EXPECT_EQ(GameStatsManager::Current().GetGameStats("tilvo.board.cube3x3", "Daily", theme).GamesCompleted, 1);
    ASSERT_FALSE(local.Scores.empty());
    EXPECT_EQ(local.Scores.back().gameMode, "Daily");
    EXPECT_EQ(local.Scores.back().dailyDate, "2027-01-04");
    ASSERT_NE(game.gameOver->DailyText, nullptr);
    EXPECT_NE(game.gameOver->DailyText->Text().find("Today's entry"), std::string::npos) << game.gameOver->DailyText->Text();
    ASSERT_NE(DailyChallenge::Current().Played("2027-01-04", "tilvo.board.cube3x3"), nullptr);

    // Back on the main menu, Play goes on with the game that waited.
    Manager().CloseGameOver();
    player->Step(20);
    Manager().OnClickMainMenuPlay();
    player->Step(30);
    EXPECT_EQ(&Game(), local.Game.get());
    EXPECT_EQ(Game().mode, "Unlimited");
    EXPECT_EQ(Pictures(Game()), waitingPictures);
}

TEST_F(DailyGame, ASecondDailyOfTheDayIsPractice) {
    ASSERT_NO_FATAL_FAILURE(PlayDaily("tilvo.board.tutorial"));
    ASSERT_NO_FATAL_FAILURE(FinishGame());
    Manager().CloseGameOver();
    player->Step(20);
    EXPECT_EQ(game.mainMenu->DailyStatusText->Text().rfind("Played", 0), 0u) << game.mainMenu->DailyStatusText->Text();
    EXPECT_EQ(game.mainMenu->DailyPlayText->Text(), "Practice");
    ASSERT_NO_FATAL_FAILURE(PlayDaily("tilvo.board.tutorial"));
    ASSERT_NO_FATAL_FAILURE(FinishGame());
    EXPECT_NE(game.gameOver->DailyText->Text().find("Practice"), std::string::npos) << game.gameOver->DailyText->Text();
    EXPECT_EQ(DailyChallenge::Current().Played("2027-01-04", "tilvo.board.tutorial")->plays, 2);
}
