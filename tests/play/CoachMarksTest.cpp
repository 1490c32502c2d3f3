// The first game teaches: "Drag to turn the cube" and "Tap two pieces to find a pair" show in a
// player's first game until each is done, never again once done (the comfort settings remember),
// never to a player who has played, never over a screen or the board.
#include "PlayFixture.h"

#include "../ui/UiFixture.h"
#include "camera/GesturePanOrbit.h"
#include "camera/OrbitFraming.h"
#include "engine/core/Screen.h"
#include "engine/ui/InterfaceRect.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/Toggle.h"
#include "game/CoachMarks.h"
#include "model/GameStats.h"
#include "model/GameStatsData.h"
#include "persistence/ComfortSettings.h"
#include "persistence/UserData.h"
#include "screens/OptionsScreen.h"
#include "ui/ScreenManager.h"

using namespace tilvo;
using namespace tilvo::testing;
using Mark = CoachMarks::Mark;

namespace {

class Coach : public PlayFixture {
protected:
    CoachMarks& Marks() { return *game.coachMarks; }
    void StartFirstGame() {
        StartFromMenus();
        player->RunFor(1.2f);  // the board grows in; the marks follow it
    }
    std::string Hint(Mark mark) {
        engine::GameObject* card = mark == Mark::Turn ? Marks().TurnMark : Marks().PairMark;
        return card->FindChild("Hint")->GetComponent<engine::TextLabel>()->Text();
    }
    ComfortSettings Stored() { return ComfortSettings::Load(dataFolder); }
    // A finger across the middle of the screen: the board turns under it.
    void DragTheBoard() {
        const engine::Vector2 middle{static_cast<float>(engine::Screen::Width()) * 0.5f, static_cast<float>(engine::Screen::Height()) * 0.5f};
        Finger{*player, *runtime}.Drag(middle, middle + engine::Vector2(200, 0), 10);
        player->RunFor(0.3f);
    }
};

TEST_F(Coach, AFirstGameShowsBothMarksUntilEachIsDoneAndTheyAreNotShownAgain) {
    StartFirstGame();
    ASSERT_EQ(State().State, GameState::GameStates::Running);
    EXPECT_TRUE(Marks().Shown(Mark::Turn));
    EXPECT_TRUE(Marks().Shown(Mark::Pair));
    EXPECT_EQ(Hint(Mark::Turn), "Drag to turn\nthe cube");
    EXPECT_EQ(Hint(Mark::Pair), "Tap two pieces\nto find a pair");

    // A screen over the game hides them; they are back with the game.
    Manager().OnClickOptions();
    player->RunFor(0.7f);
    EXPECT_FALSE(Marks().Shown(Mark::Turn));
    EXPECT_FALSE(Marks().Shown(Mark::Pair));
    Manager().OnClickOptionsClose();
    player->RunFor(0.7f);
    EXPECT_TRUE(Marks().Shown(Mark::Turn));

    // They make way for a pop-up message while it shows.
    Manager().ShowInGameMessage("New Match Streak!");
    player->Step();
    EXPECT_FALSE(Marks().Shown(Mark::Turn));
    EXPECT_FALSE(Marks().Shown(Mark::Pair));
    player->RunFor(2.1f);
    EXPECT_TRUE(Marks().Shown(Mark::Turn));

    DragTheBoard();
    EXPECT_FALSE(Marks().Shown(Mark::Turn)) << "done by turning the board";
    EXPECT_TRUE(Marks().Shown(Mark::Pair));
    EXPECT_TRUE(Stored().turnHintDone);
    EXPECT_FALSE(Stored().pairHintDone);

    const auto [a, unused] = ClosedPair();
    TapPiece(a);
    EXPECT_TRUE(Marks().Shown(Mark::Pair)) << "one piece is not yet a turn";
    TapPiece(ClosedOtherThan(a));
    player->Step();
    EXPECT_FALSE(Marks().Shown(Mark::Pair));
    EXPECT_TRUE(Stored().pairHintDone);

    // Another player on this device, their first game: the device remembers the marks are done.
    Manager().AbandonGame();
    SaveManager::Current().GetRemoteData().User->gameStats->Stats.clear();
    StopScene();
    StartScene();
    StartFirstGame();
    ASSERT_EQ(State().State, GameState::GameStates::Running);
    player->RunFor(1.0f);
    EXPECT_FALSE(Marks().Shown(Mark::Turn));
    EXPECT_FALSE(Marks().Shown(Mark::Pair));
}

TEST_F(Coach, ATapOnAMarkPutsItAwayForGood) {
    StartFirstGame();
    ASSERT_TRUE(Marks().Shown(Mark::Pair));
    Finger{*player, *runtime}.Tap(CentreOf(*Marks().PairMark));
    player->Step();
    EXPECT_FALSE(Marks().Shown(Mark::Pair));
    EXPECT_TRUE(Marks().Shown(Mark::Turn));
    EXPECT_TRUE(Stored().pairHintDone);
    EXPECT_EQ(Game().moves, 0) << "the tap was the mark's, not the board's";
}

// The options and the marks share the comfort file: neither undoes what the other stored.
TEST_F(Coach, AComfortOptionChangedAfterwardsKeepsTheMarksDone) {
    StartFirstGame();
    DragTheBoard();
    ASSERT_TRUE(Stored().turnHintDone);
    auto& options = dynamic_cast<OptionsScreen&>(*game.screenManager->optionsScreen);
    options.LargerTextToggle->SetIsOn(true);  // the options screen read the file before the mark was done
    EXPECT_TRUE(Stored().largerText);
    EXPECT_TRUE(Stored().turnHintDone);
    options.LargerTextToggle->SetIsOn(false);
}

class CoachForAPlayer : public Coach {
protected:
    void BeforeComposition() override {
        GameStats played;
        played.GamesStarted = 1;
        played.GamesCompleted = 1;
        SaveManager::Current().GetRemoteData().User->gameStats->Add("played", played);
    }
};

TEST_F(CoachForAPlayer, WhoHasPlayedBeforeSeesNoMarks) {
    StartFirstGame();
    ASSERT_EQ(State().State, GameState::GameStates::Running);
    player->RunFor(1.0f);
    EXPECT_FALSE(Marks().Shown(Mark::Turn));
    EXPECT_FALSE(Marks().Shown(Mark::Pair));
}

// Held either way, the marks sit beside the board, clear of it and of the display.
class CoachOnPhones : public Coach, public ::testing::WithParamInterface<engine::Vector2> {
protected:
    void TearDown() override {
        engine::Screen::Set(1280, 720, 96.0f);
        Coach::TearDown();
    }
};

TEST_P(CoachOnPhones, TheMarksKeepClearOfTheBoardAndTheDisplay) {
    engine::Screen::Set(static_cast<int>(GetParam().x), static_cast<int>(GetParam().y), 160.0f);
    StartFirstGame();
    ASSERT_TRUE(Marks().Shown(Mark::Turn));
    const engine::Rect panel = Marks().PanelOnScreen();
    const auto board = game.framing->BoardOnScreen();
    ASSERT_TRUE(board);
    const auto meet = [](const engine::Rect& a, const engine::Rect& b) { return !a.Intersection(b).Empty(); };
    EXPECT_FALSE(meet(panel, *board));
    for (const engine::Rect& part : game.framing->Keepout()) EXPECT_FALSE(meet(panel, part));
    const engine::Rect screen{{0, 0}, GetParam()};
    EXPECT_EQ(panel.Intersection(screen), panel) << "on screen";
}

INSTANTIATE_TEST_SUITE_P(Phones, CoachOnPhones, ::testing::Values(engine::Vector2(390, 844), engine::Vector2(540, 960), engine::Vector2(1920, 1080)),
                         [](const auto& info) { return std::to_string(static_cast<int>(info.param.x)) + "x" + std::to_string(static_cast<int>(info.param.y)); });

}  // namespace
