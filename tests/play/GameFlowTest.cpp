#include "PlayFixture.h"

#include "model/GameStats.h"
#include "persistence/UserData.h"
#include "stats/GameStatsManager.h"
#include "themes/ThemeManager.h"

#include <algorithm>
#include <map>
#include <utility>

using namespace tilvo;
using namespace tilvo::testing;
using engine::LogCapture;
using engine::LogLevel;
using GameStates = GameState::GameStates;
using RunStates = GameState::RunStates;

namespace {
engine::GameObject* FindByName(engine::GameObject& root, const std::string& name) {
    if (root.Name() == name) return &root;
    for (std::size_t i = 0; i < root.ChildCount(); ++i)
        if (engine::GameObject* found = FindByName(root.Child(i), name)) return found;
    return nullptr;
}

// A 2 x 2 board whose template misnames one piece, so no deal can fill it.
std::shared_ptr<BoardSO> MisnamedBoard() {
    auto board = MakeCubeBoard("tilvo.board.misnamed", "Misnamed", "Normal", 2, 2);
    board->Board = [inner = board->Board](engine::Scene& scene, engine::Transform* parent) -> engine::GameObject& {
        engine::GameObject& root = inner(scene, parent);
        FindByName(root, "000")->SetName("0x0");
        return root;
    };
    return board;
}

class GameFlow : public PlayFixture {
protected:
    std::vector<std::shared_ptr<BoardSO>> SceneBoards() override {
        auto boards = GameBoards();
        boards.push_back(MisnamedBoard());
        return boards;
    }
    UserData& User() { return *SaveManager::Current().GetRemoteData().User; }
    void Choose(const std::string& board, const std::string& theme) {
        User().lastBoard = board;
        User().lastThemeId = theme;
    }
    int Started(const std::string& board, const std::string& theme) {
        return GameStatsManager::Current().GetGameStats(board, GameMaster::GetStartingMode(), theme).GamesStarted;
    }
    bool BoardShown() { return game.boardParent->GetGameObject().ActiveSelf(); }
    bool InGameUIShown() { return Manager().Hud().InGameUI->ActiveSelf(); }
};
}  // namespace

TEST_F(GameFlow, ABoardThatCannotBeMadeReadyNeverStartsAndThePlayerIsBackInTheMenus) {
    // A new game: back to the selection, the partial deal dropped, nothing counted.
    {
        Choose("tilvo.board.misnamed", "tilvo.theme.food");
        LogCapture log;
        Manager().StartGame();
        EXPECT_TRUE(log.Contains(LogLevel::Error,
                                 "GAMEMGR Board tilvo.board.misnamed with theme tilvo.theme.food could not be dealt; the game does not start"));
        EXPECT_EQ(State().State, GameStates::Selection);
        EXPECT_TRUE(log.Contains("GotoMainMenu()"));
        EXPECT_TRUE(Game().pieces->Empty());
        EXPECT_EQ(Manager().GetBoardHelper(), nullptr);
        EXPECT_EQ(Started("tilvo.board.misnamed", "tilvo.theme.food"), 0);
        player->Step();
        EXPECT_EQ(Manager().GetBoardInteraction().Board(), nullptr);
        EXPECT_FALSE(BoardShown());
        EXPECT_FALSE(InGameUIShown());
    }

    // A saved game whose pieces are not on its board: it can never be restored, so it is dropped
    // and the player is back in the main menu; the next play opens the selection.
    {
        Choose("tilvo.board.cube2x2", "tilvo.theme.food");
        Manager().StartGame();
        Manager().DoRandomMatch();
        ASSERT_EQ(Game().matches, 1);
        Manager().GetBoardInteraction().EndGame();
        Game().AddPieceData("999", 0, false);
        LogCapture log;
        Manager().StartGame();
        EXPECT_TRUE(log.Contains(LogLevel::Error,
                                 "GAMEMGR Board tilvo.board.cube2x2 with theme tilvo.theme.food could not be restored; the game does not start"));
        EXPECT_EQ(State().State, GameStates::MainMenu);
        EXPECT_FALSE(GameManager::IsGameInProgress(Game()));
        player->Step();
        EXPECT_EQ(Manager().GetBoardInteraction().Board(), nullptr);
        EXPECT_FALSE(BoardShown());
        EXPECT_FALSE(InGameUIShown());
    }

    // A saved game played before any theme has loaded: kept for when one has.
    {
        Manager().StartGame();
        Manager().DoRandomMatch();
        Manager().GetBoardInteraction().EndGame();
        const auto themes = std::exchange(game.themeManager->ThemesSO, {});
        LogCapture log;
        Manager().StartGame();
        EXPECT_TRUE(log.Contains(LogLevel::Error, "GAMEMGR No theme can deal board tilvo.board.cube2x2; the game does not start"));
        EXPECT_EQ(State().State, GameStates::MainMenu);
        EXPECT_TRUE(GameManager::IsGameInProgress(Game()));
        game.themeManager->ThemesSO = themes;
        Manager().StartGame();
        EXPECT_EQ(State().State, GameStates::Running);
        EXPECT_EQ(Game().matches, 1);
    }
}

// A new game is the player's choice: it is dealt from the chosen theme or not at all, never from
// another that happens to fit.
TEST_F(GameFlow, ANewGameIsDealtFromTheChosenThemeOrNotAtAll) {
    game.themeManager->AddThemeSO(MakeTheme("tilvo.theme.tiny", 6));
    game.themeManager->AddThemeSO(MakeTheme("tilvo.theme.zz", 30));
    game.themeManager->AddThemeSO(MakeTheme("tilvo.theme.big", 27));
    game.themeManager->AddThemeSO(MakeTheme("tilvo.theme.liar", 6));
    game.themeManager->GetThemeData("tilvo.theme.liar")->pictureCount = 30;  // as the backend might claim

    // The catalogue offers a board only themes whose loaded pictures cover its pairs.
    EXPECT_EQ(game.themeManager->GetValidThemes("tilvo.board.cube2x2", "Unlimited"),
              (std::vector<std::string>{"tilvo.theme.big", "tilvo.theme.food", "tilvo.theme.zz"}));

    struct Case {
        const char* board;
        const char* chosen;
        bool played;
    } cases[] = {
        {"tilvo.board.cube2x2", "tilvo.theme.tiny", false},  // too small, though the default theme fits
        {"tilvo.board.cube2x2", "tilvo.theme.liar", false},  // its record overstates the pictures
        {"tilvo.board.cube2x2", "tilvo.theme.gone", false},  // not in the catalogue at all
        {"tilvo.board.cube3x3", "tilvo.theme.tiny", false},  // another theme fits
        {"tilvo.board.cube3x3", "tilvo.theme.zz", true},
        {"tilvo.board.cube4x4", "tilvo.theme.zz", false},    // 48 pairs: nothing fits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.board) + " " + c.chosen);
        Choose(c.board, c.chosen);
        const int startedBefore = Started(c.board, c.chosen), defaultBefore = Started(c.board, "tilvo.theme.food");
        LogCapture log;
        Manager().StartGame();
        for (const auto& line : log.Texts()) EXPECT_EQ(line.find("; playing "), std::string::npos) << line;
        if (!c.played) {
            EXPECT_TRUE(log.Contains(LogLevel::Error, "GAMEMGR Theme " + std::string(c.chosen) + " cannot deal board " + c.board +
                                                          "; the game does not start"));
            EXPECT_EQ(State().State, GameStates::Selection);
            EXPECT_TRUE(Game().pieces->Empty());
            EXPECT_EQ(Manager().GetBoardHelper(), nullptr);
            EXPECT_EQ(Started(c.board, c.chosen), startedBefore);
            EXPECT_EQ(Started(c.board, "tilvo.theme.food"), defaultBefore);
            continue;
        }
        ASSERT_EQ(State().State, GameStates::Running);
        EXPECT_EQ(Game().themeId, c.chosen);
        EXPECT_EQ(Started(c.board, c.chosen), startedBefore + 1);
        for (const auto& [name, piece] : Manager().GetBoardHelper()->Pieces())
            EXPECT_EQ(piece->GetPictureTexture(), game.themeManager->GetThemeSO(c.chosen)->Pictures[piece->GetPictureIndex()]) << name;
        Manager().AbandonGame();
        player->Step();
    }
}

TEST_F(GameFlow, ASavedGameWhoseThemeIsGoneContinuesOnOneWithEveryPictureItWasDealt) {
    game.themeManager->AddThemeSO(MakeTheme("tilvo.theme.old", 48));
    Choose("tilvo.board.cube2x2", "tilvo.theme.old");
    Manager().StartGame();
    Manager().DoRandomMatch();
    std::map<std::string, int> pictures;
    int highest = 0;
    for (const auto& [name, data] : *Game().pieces) {
        pictures[name] = data.pictureIndex;
        highest = std::max(highest, data.pictureIndex);
    }
    ASSERT_GE(highest, 12);  // more pictures than the board has pairs
    Manager().GetBoardInteraction().EndGame();
    // The next run's content no longer has the theme; another with enough pictures does.
    // The default theme is too small for the pictures dealt.
    game.themeManager->ThemesSO.erase("tilvo.theme.old");
    game.themeManager->AddThemeSO(MakeTheme("tilvo.theme.food", 12));
    game.themeManager->AddThemeSO(MakeTheme("tilvo.theme.wide", 48));

    LogCapture log;
    Manager().StartGame();
    ASSERT_EQ(State().State, GameStates::Running);
    EXPECT_EQ(Game().themeId, "tilvo.theme.wide");
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "THEMEMGR Theme tilvo.theme.old cannot deal board tilvo.board.cube2x2; playing tilvo.theme.wide"));
    EXPECT_EQ(Game().matches, 1);
    for (const auto& [name, picture] : pictures) EXPECT_EQ(Piece(name).GetPictureIndex(), picture) << name;
}

TEST_F(GameFlow, AMismatchCheckOfAnAbandonedGameLeavesTheNextGameAlone) {
    StartFromMenus();  // the pieces are tapped: no menu may cover them
    player->RunFor(1.0f);
    // A streak, so that the old check would have a message and a reset to write.
    const auto [a, b] = ClosedPair();
    TapPiece(a);
    TapPiece(b);
    ASSERT_EQ(Game().matchStreak, 1);
    const auto [c, unused] = ClosedPair();
    TapPiece(c);
    TapPiece(ClosedOtherThan(c));
    ASSERT_EQ(State().RunState, RunStates::WaitingFailedAttempt);

    Manager().AbandonGame();  // 0.1 s into the wait
    player->Step();
    Manager().StartGame();
    player->Step();
    // The new game's first piece is up when the old wait ends.
    const auto [first, partner] = ClosedPair();
    Manager().PieceSelected(Piece(first).GetGameObject());
    ASSERT_EQ(State().RunState, RunStates::WaitingSecondSelection);
    player->RunFor(1.0f);

    EXPECT_EQ(State().RunState, RunStates::WaitingSecondSelection);
    EXPECT_TRUE(Piece(first).IsOpen());
    EXPECT_EQ(Game().moves, 0);
    EXPECT_EQ(Game().matches, 0);
    EXPECT_EQ(Game().matchStreak, 0);
    EXPECT_EQ(Game().mismatchStreak, 0);
    EXPECT_FALSE(game.messageText->GetGameObject().ActiveSelf());
    for (const auto& [name, piece] : Manager().GetBoardHelper()->Pieces())
        if (name != first) {
            EXPECT_TRUE(piece->IsClosed()) << name;
        }

    // The turn goes on as any other.
    Manager().PieceSelected(Piece(partner).GetGameObject());
    EXPECT_EQ(Game().matches, 1);
    EXPECT_EQ(Game().moves, 1);
}
