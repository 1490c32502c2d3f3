#include "PlayFixture.h"

#include "model/GameStats.h"
#include "stats/GameStatsManager.h"

using namespace tilvo;
using namespace tilvo::testing;
using engine::KeyCode;
using engine::LogCapture;

namespace {
class Commands : public PlayFixture {
protected:
    void Press(KeyCode key) {
        runtime->GetInput().InjectKey(key, true);
        player->Step();
        runtime->GetInput().InjectKey(key, false);
        player->Step();
    }
};
}  // namespace

TEST_F(Commands, ShortcutsWaitForTheBackQuoteThenActInOrder) {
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
    player->RunFor(2.1f);

    // The next new game is dealt on the tutorial board with the default theme.
    Game().Reset();
    Manager().StartGame();
    EXPECT_EQ(Game().boardId, "tilvo.board.tutorial");
    EXPECT_EQ(Game().totalMatches, 3);
    EXPECT_EQ(Game().pieces->Size(), 6u);
}

TEST_F(Commands, AbandoningCountsUnderTheGamesOwnKeyAndResetsTheRecord) {
    Manager().StartGame();
    player->RunFor(1.0f);
    const std::string board = Game().boardId, mode = Game().mode, theme = Game().themeId;
    Manager().DoRandomMatch();
    player->Step();
    LogCapture log;
    Manager().AbandonGame();
    EXPECT_TRUE(log.Contains("Abandoning current game..."));
    EXPECT_EQ(GameStatsManager::Current().GetGameStats(board, mode, theme).GamesAbandoned, 1);
    EXPECT_EQ(GameStatsManager::Current().GetGameStats(board, mode, theme).GamesStarted, 1);
    EXPECT_TRUE(Game().pieces->Empty());
    EXPECT_EQ(Game().matches, 0);
    EXPECT_EQ(State().State, GameState::GameStates::MainMenu);
    player->Step();
    EXPECT_EQ(Manager().GetBoardInteraction().Board(), nullptr);
    EXPECT_FALSE(GameManager::IsGameInProgress(Game()));
}
