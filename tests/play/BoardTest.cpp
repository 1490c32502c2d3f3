/*
 * Checks the rules of a board from dealing to scoring. A BoardHelper built without a saved game
 * deals pictures into the current local game, and one built with a saved game restores from it, so
 * the tests deal first and then read or edit that shared record. The fixture points the save
 * manager at a fresh folder and empties the game before each test. The remaining tests drive the
 * event, the board's scaling and the scoring without a dealt board. Time moves only when a test
 * steps or runs the player.
 */
#include "PlayFixture.h"

#include "board/BoardHelper.h"
#include "board/BoardInteraction.h"
#include "board/GameEvent.h"
#include "board/GameEventListener.h"
#include "backend/TilvoUtilities.h"
#include "engine/core/Random.h"
#include "game/ScoringSystem.h"

#include <map>
#include <set>

using namespace tilvo;
using namespace tilvo::testing;
using engine::LogCapture;

namespace {
class BoardFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder is set before the reset, so the save manager starts again on this test's data
        // and not on that of the test before.
        dataFolder = FreshFolder("tilvo-board");
        SaveManager::SetDataFolder(dataFolder);
        SaveManager::ResetForTests();
        game().Reset();
    }
    void TearDown() override {
        // The save manager is reset before its folder is deleted, the reverse of the set-up.
        SaveManager::ResetForTests();
        std::filesystem::remove_all(dataFolder);
    }
    // The reference leads into the save manager's current data, the same record that a dealing
    // BoardHelper fills.
    GameData& game() { return *SaveManager::Current().GetLocalData().Game; }
    engine::GameObject& Build(const BoardSO& board) { return player.GetScene().Instantiate(board.Board); }

    std::filesystem::path dataFolder;
    engine::HeadlessPlayer player;
    // Six faces of 2 by 2 give 24 pieces, hence 12 pairs and 12 different pictures.
    std::shared_ptr<BoardSO> board = MakeCubeBoard("tilvo.board.cube2x2", "Cube", "Normal", 2, 2);
};
}  // namespace

TEST_F(BoardFixture, DealingGivesEveryPairItsOwnPictureAndIsReproducible) {
    // 12 pictures is exactly enough and leaves no choice but to use them all; 48 leaves most of
    // them out, and still 12 different ones must appear, twice each.
    for (const int pictures : {12, 48}) {
        game().Reset();
        engine::Random::InitState(99);
        const auto theme = MakeTheme("t", pictures);
        BoardHelper helper(*board, Build(*board), *theme);
        ASSERT_TRUE(helper.Ready());
        ASSERT_EQ(game().pieces->Size(), 24u);
        std::map<int, int> uses;
        for (const auto& [name, data] : *game().pieces) {
            EXPECT_FALSE(data.matched);
            EXPECT_EQ(helper.GetPieceHelper(name)->GetPictureIndex(), data.pictureIndex);
            ++uses[data.pictureIndex];
        }
        EXPECT_EQ(uses.size(), 12u);
        for (const auto& [picture, count] : uses) EXPECT_EQ(count, 2) << picture;

        std::vector<int> first;
        for (const auto& [name, data] : *game().pieces) first.push_back(data.pictureIndex);
        game().Reset();
        // The same seed is set again right before the second deal, since the first has already
        // drawn from the generator. The lists compare picture by picture in the order of the
        // pieces, so a different placement of the same pictures fails too.
        engine::Random::InitState(99);
        BoardHelper again(*board, Build(*board), *theme);
        std::vector<int> second;
        for (const auto& [name, data] : *game().pieces) second.push_back(data.pictureIndex);
        EXPECT_EQ(first, second);
    }
}

// One picture short of the 12 needed. The refusal must leave the record empty, not partly dealt,
// or a later restore would find half a game.
TEST_F(BoardFixture, DealingRefusesAThemeWithTooFewPictures) {
    LogCapture log;
    const auto theme = MakeTheme("tilvo.theme.small", 11);
    BoardHelper helper(*board, Build(*board), *theme);
    EXPECT_FALSE(helper.Ready());
    EXPECT_TRUE(game().pieces->Empty());
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Theme tilvo.theme.small has 11 pictures; the board needs 12"));
}

// With exactly 12 pictures each one is on the board, so picking those below 3 marks three pairs,
// six pieces. The flags are edited in the saved record and a second helper is built from it, so
// its open pieces can come only from there.
TEST_F(BoardFixture, RestoreOpensExactlyTheFoundPairs) {
    const auto theme = MakeTheme("t", 12);
    BoardHelper dealt(*board, Build(*board), *theme);
    int paired = 0;
    for (auto& [name, data] : *game().pieces)
        if (data.pictureIndex < 3) {
            data.matched = true;
            ++paired;
        }
    ASSERT_EQ(paired, 6);
    BoardHelper restored(*board, Build(*board), *theme, game());
    ASSERT_TRUE(restored.Ready());
    int open = 0;
    for (const auto& [name, piece] : restored.Pieces()) {
        EXPECT_EQ(piece->GetPictureIndex(), game().pieces->Find(name)->pictureIndex);
        open += piece->IsOpen() ? 1 : 0;
    }
    EXPECT_EQ(open, 6);
    player.Step();
    EXPECT_LT(restored.GetRandomFreePiece()->TransitionValue(), 1.0f);

    PieceHelper& some = *restored.Pieces().begin()->second;
    // The partner is looked up by picture, and a piece must not be returned as its own match.
    PieceHelper* partner = restored.GetMatchingPiece(some);
    ASSERT_NE(partner, nullptr);
    EXPECT_NE(partner, &some);
    EXPECT_EQ(partner->GetPictureIndex(), some.GetPictureIndex());
}

// Dealing from 12 pictures puts index 11 on the board for certain. A theme of 11 has indexes 0 to
// 10, so the restore has to refuse instead of reading past the end.
TEST_F(BoardFixture, RestoreRefusesAPictureTheSmallerThemeNoLongerHas) {
    BoardHelper dealt(*board, Build(*board), *MakeTheme("t", 12));  // pictures 0 to 11
    LogCapture log;
    const auto smaller = MakeTheme("t", 11);
    BoardHelper restored(*board, Build(*board), *smaller, game());
    EXPECT_FALSE(restored.Ready());
    std::string last;  // the first piece restored with the picture one past the smaller theme
    for (const auto& [name, data] : *game().pieces)
        if (data.pictureIndex == 11) {
            last = name;
            break;
        }
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Piece " + last + " has picture 11; the theme has 11"));
}

TEST_F(BoardFixture, SlotNamesAreFaceRowColumn) {
    const auto theme = MakeTheme("t", 12);
    BoardHelper helper(*board, Build(*board), *theme);
    // With four slots a face, slot 6 is on face 6 / 4 = 1 with 2 left over, which is row 1, column
    // 0. Slot 23 is face 5 with 3 left over, row 1, column 1.
    EXPECT_EQ(helper.GetPieceName(0), "000");
    EXPECT_EQ(helper.GetPieceName(6), "110");
    EXPECT_EQ(helper.GetPieceName(23), "511");
    for (const auto& [name, piece] : helper.Pieces()) piece->DoOpen();
    // Once all pieces are open there is no free one, and callers get null.
    EXPECT_EQ(helper.GetRandomFreePiece(), nullptr);
}

// Listeners are registered as a, b, c and called as c, b, a. When b takes itself out halfway, only
// c, which has already been called, comes after it in the list, so a is still reached.
TEST(GameEvent, RaisesFromLastToFirstAndSurvivesAnUnregisterDuringRaise) {
    engine::HeadlessPlayer player;
    auto event = std::make_shared<GameEvent>();
    std::vector<std::string> calls;
    engine::GameObject& target = player.GetScene().CreateObject("piece");
    std::vector<GameEventListener*> listeners;
    for (const char* name : {"a", "b", "c"}) {
        auto& listener = player.GetScene().CreateObject(name).AddComponent<GameEventListener>();
        listener.Event = event;
        // Event is assigned after the component was added, so switching it off and on registers
        // the listener with the event it now has.
        listener.SetEnabled(false);
        listener.SetEnabled(true);
        listeners.push_back(&listener);
    }
    listeners[0]->Response.AddListener([&](engine::GameObject& o) { calls.push_back("a:" + o.Name()); });
    listeners[1]->Response.AddListener([&](engine::GameObject&) {
        calls.push_back("b");
        listeners[1]->SetEnabled(false);  // unregisters while the event runs
    });
    listeners[2]->Response.AddListener([&](engine::GameObject&) { calls.push_back("c"); });
    event->Raise(target);
    EXPECT_EQ(calls, (std::vector<std::string>{"c", "b", "a:piece"}));
    EXPECT_EQ(event->ListenerCount(), 2u);
}

TEST(BoardInteraction, PauseResumeAndTheScaleCarriedToTheNextGame) {
    engine::HeadlessPlayer player(0.05f);
    engine::EngineRuntime runtime(player.GetScene(), {.Network = false});
    engine::GameObject& parent = player.GetScene().CreateObject("BoardParent");
    engine::GameObject& board = player.GetScene().CreateObject("Board", &parent.GetTransform());
    BoardInteraction interaction;
    interaction.StartGame(&parent.GetTransform(), board);
    player.RunFor(1.0f);
    EXPECT_NEAR(board.GetTransform().localScale.x, 0.5f, 1e-5f);
    // Stands for a player's zoom. Resume must return to this 0.8 and not to the 0.5 the board grew
    // to at the start.
    board.GetTransform().localScale = engine::Vector3(0.8f);
    interaction.Pause();
    player.RunFor(0.25f);
    EXPECT_NEAR(board.GetTransform().localScale.x, 0.0f, 1e-5f);
    interaction.Resume();
    player.RunFor(0.25f);
    EXPECT_NEAR(board.GetTransform().localScale.y, 0.8f, 1e-5f);

    bool done = false;
    interaction.GameOverFx([&] { done = true; });
    // The end effect takes about 2 s: not yet finished at 1.95 s, finished at 2.05 s. The callback
    // runs only then, with the board shrunk to 0.1.
    player.RunFor(1.95f);
    EXPECT_FALSE(done);
    player.RunFor(0.1f);
    EXPECT_TRUE(done);
    EXPECT_NEAR(board.GetTransform().localScale.x, 0.1f, 1e-5f);

    interaction.EndGame();
    player.Step();
    EXPECT_EQ(interaction.Board(), nullptr);
    EXPECT_FALSE(parent.ActiveSelf());
    engine::GameObject& next = player.GetScene().CreateObject("Next", &parent.GetTransform());
    interaction.StartGame(&parent.GetTransform(), next);
    player.RunFor(1.0f);
    // The carried scale is the 0.8 from before the end effect, not the 0.1 the effect left on the
    // old board.
    EXPECT_NEAR(next.GetTransform().localScale.x, 0.8f, 1e-5f);  // the scale the shaken board had
}

// The expected values fit a base by difficulty, 5 points for each pair left counting this one, and
// 20 for each match in a row after the first. For example, match 3 of 12 with a streak of 2 gives
// 10 + 50 + 20 = 80. An unknown difficulty has base 0 but still earns the rest.
TEST(Scoring, PointsByDifficultyPairsLeftAndStreak) {
    ScoringSystem& scoring = ScoringSystem::Current();
    scoring.boards = std::make_shared<const BoardCatalogue>(std::vector{
        MakeCubeBoard("n", "N", "Normal", 2, 2), MakeCubeBoard("h", "H", "Hardcore", 4, 4), MakeCubeBoard("w", "W", "Weird", 2, 2)});
    scoring.Init();
    struct Case {
        std::string board;
        int match, total, streak, expected;
    };
    for (const Case& c : std::vector<Case>{{"n", 1, 12, 1, 70}, {"n", 3, 12, 2, 80}, {"n", 2, 12, 1, 65}, {"h", 48, 48, 1, 55}, {"w", 1, 12, 3, 100}}) {
        EXPECT_EQ(scoring.GetMoveScore(c.board, 9, c.match, c.total, c.streak, 4).TotalScore(), c.expected) << c.board << c.match;
    }
    int total = 0;
    // A faultless game of 12 matches: 120 in base points, 5 x 78 = 390 for pairs left and 20 x 66
    // = 1320 for the streak, 1830 in all.
    for (int k = 1; k <= 12; ++k) total += scoring.GetMoveScore("n", k, k, 12, k, 0).TotalScore();
    EXPECT_EQ(total, 1830);

    LogCapture log;
    scoring.GetMoveScore("w", 7, 1, 12, 1, 2);
    EXPECT_EQ(log.Texts(), (std::vector<std::string>{"UNRECOGNIZED Board: w", "SCORINGSYS 7/1/12/1/2", "SCORINGSYS 0, 60, 0, 60"}));
}

TEST(Scoring, BaseScoreOfEachDifficulty) {
    ScoringSystem& scoring = ScoringSystem::Current();
    const std::vector<std::pair<std::string, int>> cases{{"Tutorial", 1}, {"Normal", 10}, {"Expert", 25}, {"Hardcore", 50}};
    std::vector<std::shared_ptr<BoardSO>> boards;
    for (const auto& [difficulty, base] : cases) boards.push_back(MakeCubeBoard(difficulty, difficulty, difficulty, 2, 2));
    // The scoring system is shared by the tests, so this one puts in its own catalogue. Each
    // board's id is its difficulty, which lets one string serve as both key and expectation.
    scoring.boards = std::make_shared<const BoardCatalogue>(boards);
    for (const auto& [difficulty, base] : cases) {
        const ScoringSystem::ScoreData score = scoring.GetMoveScore(difficulty, 1, 12, 12, 1, 0);
        EXPECT_EQ(score.baseScore, base) << difficulty;
        EXPECT_EQ(score.TotalScore(), base + 5) << difficulty;  // the last pair, no run
    }
}

// Seconds are rounded before they are split, so 119.6 becomes 02:00 and not 01:60. Minutes run on
// past 60 instead of turning into hours.
TEST(ElapsedTime, MinutesAndSeconds) {
    const std::vector<std::pair<float, std::string>> cases{{75, "01:15"}, {5.4f, "00:05"}, {3725, "62:05"}, {0, "00:00"}, {119.6f, "02:00"}};
    for (const auto& [seconds, text] : cases) EXPECT_EQ(TilvoUtilities::FormatElapsedTime(seconds), text) << seconds;
}
