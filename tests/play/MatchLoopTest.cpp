#include "PlayFixture.h"

#include "audio/AudioManager.h"
#include "stats/GameStatsManager.h"
#include "engine/audio/NullAudioDevice.h"
#include "ui/ScreenManager.h"

using namespace tilvo;
using namespace tilvo::testing;
using engine::LogCapture;
using engine::LogLevel;
using RunStates = GameState::RunStates;
using GameStates = GameState::GameStates;

class MatchLoop : public PlayFixture {
protected:
    // The base set-up comes first, because the two steps after it drive the game and the player it
    // makes ready.
    void SetUp() override {
        PlayFixture::SetUp();
        StartFromMenus();
        player->RunFor(1.0f);  // the board grows in
    }
    std::string Message() { return game.messageText->Text(); }
    bool MessageShown() { return game.messageText->GetGameObject().ActiveSelf(); }
    // The sound group whose clip the (null) audio device played last.
    std::string LastSoundGroup() {
        // The cast is to a reference, so a runtime with another audio device throws here instead
        // of letting a test read a wrong answer.
        auto& device = dynamic_cast<engine::NullAudioDevice&>(runtime->GetAudio().Device());
        if (device.OneShots().empty()) return "(none)";
        const std::string& clip = device.OneShots().back().Clip;
        // Groups are tried in this order, so a clip listed in two of them is reported under the
        // earlier one.
        for (const char* group : {"PieceMatch", "FailedMatch", "GameOver", "ButtonPress"})
            for (const std::string& member : runtime->GetAudio().GetSoundGroup(group)->Clips)
                if (member == clip) return group;
        // Naming the clip makes a failed comparison show what was played instead.
        return "(no group of " + clip + ")";
    }
};

TEST_F(MatchLoop, NewGameIsDealtAndShownWithItsCounters) {
    EXPECT_EQ(State().State, GameStates::Running);
    EXPECT_EQ(Game().totalMatches, 12);
    EXPECT_EQ(Game().pieces->Size(), 24u);
    EXPECT_EQ(game.movesText->Text(), "Moves: 0");
    EXPECT_EQ(game.matchesText->Text(), "Matches: 0/12");
    EXPECT_EQ(game.scoreText->Text(), "0");
    player->RunFor(1.0f);
    EXPECT_EQ(game.timeText->Text(), "Time: 00:02");

    Manager().SetScore(0, 1234);  // counts up with the culture's grouping
    player->RunFor(0.6f);
    EXPECT_EQ(game.scoreText->Text(), "1,234");
    Manager().SetScore(1234, 1234);  // a continued game: the same format as the count
    EXPECT_EQ(game.scoreText->Text(), "1,234");
}

TEST_F(MatchLoop, MismatchKeepsBothUpForTheDelayThenClosesThem) {
    LogCapture log;
    const auto [first, unused] = ClosedPair();
    const std::string other = ClosedOtherThan(first);
    TapPiece(first);
    EXPECT_EQ(State().RunState, RunStates::WaitingSecondSelection);

    TapPiece(other);  // the tap ends in this frame; the check starts at once
    EXPECT_EQ(State().RunState, RunStates::WaitingFailedAttempt);
    EXPECT_EQ(Game().moves, 1);
    EXPECT_EQ(game.movesText->Text(), "Moves: 1");
    EXPECT_TRUE(log.Contains("NOMATCH!"));

    const std::string third = ClosedOtherThan(other);
    TapPiece(third);  // 0.1 s into the delay
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "Ignoring Piece Selection in state: WaitingFailedAttempt"));
    EXPECT_TRUE(Piece(third).IsClosed());

    player->RunFor(0.5f);  // 0.6 s after the second tap
    EXPECT_TRUE(Piece(first).IsOpen());
    EXPECT_TRUE(Piece(other).IsOpen());
    player->RunFor(0.15f);  // 0.75 s
    EXPECT_TRUE(Piece(first).IsClosed());
    EXPECT_TRUE(Piece(other).IsClosed());
    EXPECT_EQ(State().RunState, RunStates::WaitingFirstSelection);
    EXPECT_EQ(Game().mismatchStreak, 1);
    EXPECT_EQ(Game().score, 0);
    EXPECT_FALSE(MessageShown());  // no streak was running
    EXPECT_EQ(LastSoundGroup(), "FailedMatch");
}

// A tap on a piece that shows its picture changes nothing: neither on one of a matched pair
// while no piece is chosen, nor on the piece waiting for its partner or a matched one then.
TEST_F(MatchLoop, ATapOnAnOpenPieceIsIgnoredAndCostsNoMove) {
    const auto [a, b] = ClosedPair();
    TapPiece(a);
    TapPiece(b);
    player->RunFor(1.0f);
    ASSERT_EQ(State().RunState, RunStates::WaitingFirstSelection);
    ASSERT_TRUE(Piece(a).IsOpen());
    const int moves = Game().moves;
    const std::string first = ClosedPair().first;
    LogCapture log;
    const auto tapOpen = [&](const std::string& piece, RunStates state) {
        const int ignored = log.Count("Selected already open piece! Ignoring...");
        TapPiece(piece);
        EXPECT_EQ(log.Count("Selected already open piece! Ignoring..."), ignored + 1) << piece;
        EXPECT_EQ(State().RunState, state) << piece;
        EXPECT_TRUE(Piece(piece).IsOpen()) << piece;
        EXPECT_EQ(Game().moves, moves) << piece;
    };
    tapOpen(a, RunStates::WaitingFirstSelection);
    TapPiece(first);
    ASSERT_EQ(State().RunState, RunStates::WaitingSecondSelection);
    tapOpen(first, RunStates::WaitingSecondSelection);
    tapOpen(b, RunStates::WaitingSecondSelection);
    EXPECT_EQ(Game().matches, 1);
}

// A mismatch is seen as well as heard: once the second picture is up, both pieces shake along
// their faces with their rims flushed red, and both are back exactly at rest, in their own colour,
// when they close. A match keeps its pieces still.
TEST_F(MatchLoop, AMismatchShakesAndFlushesBothPiecesAndAMatchKeepsThemStill) {
    struct Watch {
        std::string name;
        engine::Vector3 rest;
        engine::Color colour;
        float moved = 0, tint = 0;
    };
    const auto watch = [this](const std::string& name) {
        PieceHelper& p = Piece(name);
        return Watch{name, p.GetTransform().localPosition, p.GetGameObject().GetComponent<engine::MeshRenderer>()->GetMaterial().GetColor("Color")};
    };
    // Steps `seconds`, noting how far each piece strayed and how red its rim went meanwhile.
    const auto run = [this](std::vector<Watch>& pieces, float seconds) {
        for (float t = 0; t < seconds - 1e-4f; t += Step) {
            player->Step();
            for (Watch& w : pieces) {
                w.moved = std::max(w.moved, glm::length(Piece(w.name).GetTransform().localPosition - w.rest));
                w.tint = std::max(w.tint, Piece(w.name).MismatchTint());
            }
        }
    };
    const auto [first, unused] = ClosedPair();
    const std::string other = ClosedOtherThan(first);
    TapPiece(first);
    TapPiece(other);
    ASSERT_EQ(State().RunState, RunStates::WaitingFailedAttempt);
    std::vector<Watch> missed{watch(first), watch(other)};
    run(missed, 0.35f);  // the second picture is still turning up
    for (const Watch& w : missed) EXPECT_EQ(w.moved, 0.0f) << w.name;
    run(missed, 0.4f);  // 0.75 s: the pieces close
    ASSERT_TRUE(Piece(first).IsClosed());
    for (const Watch& w : missed) {
        SCOPED_TRACE(w.name);
        EXPECT_GT(w.moved, PieceHelper::MismatchShake * 0.4f) << "a shake the eye can see";
        EXPECT_GT(w.tint, 0.5f) << "a red rim the eye can see";
        EXPECT_EQ(Piece(w.name).GetTransform().localPosition, w.rest);
        EXPECT_EQ(Piece(w.name).MismatchTint(), 0.0f);
        EXPECT_EQ(Piece(w.name).GetGameObject().GetComponent<engine::MeshRenderer>()->GetMaterial().GetColor("Color"), w.colour);
    }

    const auto [a, b] = ClosedPair();
    TapPiece(a);
    TapPiece(b);
    std::vector<Watch> matched{watch(a), watch(b)};
    run(matched, 1.0f);
    for (const Watch& w : matched) {
        EXPECT_EQ(w.moved, 0.0f) << w.name;
        EXPECT_EQ(w.tint, 0.0f) << w.name;
    }
}

TEST_F(MatchLoop, NewBestScoreIsShownOnlyWhenTheRunningScorePassesTheStoredBest) {
    // Three matches in a row on 12 pairs of "Normal": the score reaches 70, 155, then 255. The
    // stored best is set before each; one equal to the score it is then compared with is no new best.
    struct Case {
        std::int64_t storedBest;
        std::string message;
    };
    const std::vector<Case> cases{{69, "New Best Score!\nNew Match Streak!"},
                                  {155, "Match Streak: 2\nScore Bonus: 20"},
                                  {256, "Match Streak: 3\nScore Bonus: 40"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.storedBest);
        GameStatsManager::Current().GetGameStats(Game().boardId, Game().mode, Game().themeId).BestScore = c.storedBest;
        const auto [a, b] = ClosedPair();
        TapPiece(a);
        TapPiece(b);
        EXPECT_EQ(Message(), c.message);
        player->RunFor(0.6f);
    }
    EXPECT_EQ(Game().score, 255);
}

TEST_F(MatchLoop, StreakMessagesThenTheStreakEndsWithAMismatch) {
    const std::vector<std::string> expected{"New Best Score!\nNew Match Streak!", "New Best Score!\nMatch Streak: 2\nScore Bonus: 20",
                                            "New Best Score!\nMatch Streak: 3\nScore Bonus: 40"};
    for (const std::string& message : expected) {
        const auto [a, b] = ClosedPair();
        TapPiece(a);
        TapPiece(b);
        // Read straight after the second tap, so scoring and message have to happen within that
        // tap and not after a delay.
        EXPECT_EQ(Message(), message);
        EXPECT_TRUE(MessageShown());
        EXPECT_EQ(State().RunState, RunStates::WaitingFirstSelection);
        EXPECT_EQ(LastSoundGroup(), "PieceMatch");
        // Gives the score label time to count up, so that it can be read as 255 after the loop.
        player->RunFor(0.6f);
    }
    // (10 + 60) + (10 + 55 + 20) + (10 + 50 + 40)
    EXPECT_EQ(Game().score, 255);
    EXPECT_EQ(Game().matches, 3);
    EXPECT_EQ(Game().bestMatchStreak, 3);
    EXPECT_EQ(game.matchesText->Text(), "Matches: 3/12");
    EXPECT_EQ(game.scoreText->Text(), "255");
    // Both pieces of a pair carry the flag, so three matches mark six records.
    int matched = 0;
    for (const auto& [name, data] : *Game().pieces) matched += data.matched ? 1 : 0;
    EXPECT_EQ(matched, 6);

    player->RunFor(2.0f);  // every message chain ends by hiding the label
    EXPECT_FALSE(MessageShown());
    // The message animation has to end at the normal scale, or the next message would start from a
    // wrong size.
    EXPECT_EQ(game.messageText->GetTransform().localScale.x, 1.0f);

    const auto [a, unused] = ClosedPair();
    TapPiece(a);
    TapPiece(ClosedOtherThan(a));
    EXPECT_FALSE(MessageShown());  // shown only when the pieces close
    player->RunFor(0.75f);
    EXPECT_TRUE(MessageShown());
    EXPECT_EQ(Message(), "Match Streak Ended!");
    EXPECT_EQ(Game().matchStreak, 0);
}

TEST_F(MatchLoop, AMatchEndsTheMismatchRunAndSendsItsEnd) {
    for (int miss = 0; miss < 2; ++miss) {
        const auto [a, unused] = ClosedPair();
        TapPiece(a);
        TapPiece(ClosedOtherThan(a));
        // Waits out the mismatch delay; without it the next round's taps would be ignored while
        // the two pieces are still up.
        player->RunFor(0.75f);
    }
    ASSERT_EQ(Game().mismatchStreak, 2);
    // Capturing starts after the misses, so the scoring line looked for below can only come from
    // the match.
    LogCapture log;
    const auto [a, b] = ClosedPair();
    TapPiece(a);
    TapPiece(b);
    EXPECT_EQ(Game().mismatchStreak, 0);
    EXPECT_TRUE(log.Contains("SCORINGSYS 3/1/12/1/0"));  // the score of the match already sees the run ended
}

TEST_F(MatchLoop, TheLastPairBeginsTheGameOverEffect) {
    LogCapture log;
    std::vector<GameResult> finished;
    // Results are copied into the list, which shows how often the event fires and keeps the values
    // after the game record is reset.
    Manager().GameFinished.AddListener([&](const GameResult& result) { finished.push_back(result); });
    // Stops at 11 of 12 matches, so that the last pair goes through real taps.
    while (Game().matches < Game().totalMatches - 1) {
        Manager().DoRandomMatch();
        player->Step();
    }
    const auto [a, b] = ClosedPair();
    TapPiece(a);
    TapPiece(b);
    EXPECT_EQ(Game().matches, 12);
    EXPECT_EQ(State().RunState, RunStates::WaitingSelectionMatch);
    EXPECT_EQ(State().State, GameStates::GameOver);
    EXPECT_EQ(LastSoundGroup(), "GameOver");
    // Match n earns 70 + 15 * (n - 1), as in 70, 85, 100 for the first three; over 12 matches that
    // is 840 + 990 = 1830.
    EXPECT_EQ(Game().score, 1830);  // no mismatch: the whole-game sum
    // The result goes to the user at once; not signed in (no network here), it is kept on the device.
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "CANNOT ADD SCORE since NOT logged in or had ERROR..."));
    const auto& kept = SaveManager::Current().GetLocalData().Scores;
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].score, 1830);
    EXPECT_EQ(kept[0].boardId, Game().boardId);
    EXPECT_EQ(kept[0].moves, Game().moves);

    Manager().DoRandomMatch();
    EXPECT_TRUE(log.Contains("CHEAT Random Match invalid in current state"));
    const std::string board = Game().boardId;  // the game over screen resets the record
    const int moves = Game().moves;

    // Together with the next run this brackets the shake: the board is still there after 1.9 s and
    // gone after 2.1 s.
    player->RunFor(1.9f);
    ASSERT_NE(Manager().GetBoardInteraction().Board(), nullptr);  // still shaking
    player->RunFor(0.2f);
    EXPECT_TRUE(log.Contains("HandleGameOver GameOver time!"));
    EXPECT_EQ(Manager().GetBoardInteraction().Board(), nullptr);
    // The finished game reaches its listeners once, then the game over screen is asked for.
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_EQ(finished[0].score, 1830);
    EXPECT_EQ(finished[0].moves, moves);
    EXPECT_EQ(finished[0].boardId, board);
    EXPECT_EQ(finished[0].bestMatchStreak, 12);
    ASSERT_NE(game.screenManager->Top(), nullptr);
    EXPECT_EQ(game.screenManager->Top()->ClassName(), "GameOverScreen");
    EXPECT_FALSE(game.boardParent->GetGameObject().ActiveSelf());
}

// A tap on something that is not a piece of the shown board is an error and changes nothing,
// whether there is no board yet (the menus) or the board lacks the name.
class StrayTap : public PlayFixture, public ::testing::WithParamInterface<bool> {};

TEST_P(StrayTap, IsAnErrorAndChangesNothing) {
    const bool withBoard = GetParam();
    if (withBoard) {
        StartFromMenus();
        player->RunFor(1.0f);
    }
    // Checks the premise of each case first, so that neither can pass for the wrong reason.
    ASSERT_EQ(Manager().GetBoardHelper() != nullptr, withBoard);
    const RunStates before = State().RunState;
    engine::GameObject& stray = player->GetScene().CreateObject("stray");
    LogCapture log;
    // Calls the handler directly with an object no board knows, which leaves the input path out of
    // the test.
    Manager().PieceSelected(stray);
    EXPECT_TRUE(log.Contains("Piece Selected: stray"));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "No piece named stray on the board"));
    EXPECT_EQ(State().RunState, before);
    // The stray must not be stored as the first selection, or the next real tap would be compared
    // with it.
    EXPECT_EQ(State().Piece1, nullptr);
}

INSTANTIATE_TEST_SUITE_P(MatchLoop, StrayTap, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "BoardLacksTheName" : "NoBoard"; });
