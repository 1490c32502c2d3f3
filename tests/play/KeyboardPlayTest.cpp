// Playing without a pointer: a whole game from the main menu to the game over and back, once by
// `key` script lines alone and once by SDL game controller events alone.
#include "KeysFixture.h"

#include "model/GameState.h"
#include "screens/OptionsScreen.h"

namespace tilvo::testing {
namespace {

class WholeGame : public KeysFixture, public ::testing::WithParamInterface<bool> {};

TEST_P(WholeGame, IsPlayedAndWonFromTheMenusAndBack) {
    const bool pad = GetParam();
    ASSERT_EQ(Top(), "MainMenuScreen");
    EXPECT_EQ(FocusedName(), "Play") << "the focus starts on the main action";

    Do(Action::Press, pad);
    Wait(0.7f);
    ASSERT_EQ(Top(), "SelectionScreen2");
    EXPECT_EQ(FocusedName(), "Start");
    Do(Action::Press, pad);
    Wait(1.2f);
    ASSERT_EQ(Top(), "none");
    ASSERT_EQ(State().State, GameState::GameStates::Running);

    // Back in a game opens the pause menu; back again resumes.
    Do(Action::Back, pad);
    Wait(0.7f);
    ASSERT_EQ(Top(), "OptionsScreen");
    EXPECT_TRUE(dynamic_cast<OptionsScreen&>(*game.screenManager->optionsScreen).inGame);
    EXPECT_EQ(State().State, GameState::GameStates::Paused);
    Do(Action::Back, pad);
    Wait(0.7f);
    ASSERT_EQ(Top(), "none");
    ASSERT_EQ(State().State, GameState::GameStates::Running);

    const std::size_t pairs = Manager().GetBoardHelper()->Pieces().Size() / 2;
    for (std::size_t pair = 0; pair < pairs; ++pair) {
        const auto [a, b] = ClosedPair();
        ASSERT_FALSE(a.empty());
        ASSERT_TRUE(OpenByKeys(a, pad)) << a;
        ASSERT_TRUE(OpenByKeys(b, pad)) << b;
        Wait(0.6f);  // the match check
        ASSERT_TRUE(Piece(a).IsOpen() && Piece(b).IsOpen()) << a << " " << b;
    }
    EXPECT_EQ(Game().matches, static_cast<int>(pairs));
    EXPECT_EQ(Game().moves, static_cast<int>(pairs)) << "every turn was a match";

    Wait(3.0f);  // the board shakes away, the game over slides in
    ASSERT_EQ(Top(), "GameOverScreen");
    EXPECT_EQ(FocusedName(), "Play Again");
    Do(Action::Back, pad);
    Wait(0.8f);
    EXPECT_EQ(Top(), "MainMenuScreen");
    EXPECT_EQ(FocusedName(), "Play");
}

INSTANTIATE_TEST_SUITE_P(Input, WholeGame, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? std::string("GamePad") : std::string("KeyLines"); });

}  // namespace
}  // namespace tilvo::testing
