/*
 * Keeps the one shared game state and names its values as text. Current builds the state on its
 * first call and returns that same object afterwards, so a change made through one reference is
 * seen by all its users.
 */
#include "model/GameState.h"

namespace tilvo {

GameState& GameState::Current() {
    static GameState state;
    return state;
}

void GameState::Reset() {
    State = GameStates::MainMenu;
    RunState = RunStates::WaitingFirstSelection;
}

std::string_view GameState::Name(GameStates state) {
    switch (state) {
        case GameStates::MainMenu: return "MainMenu";
        case GameStates::Options: return "Options";
        case GameStates::Selection: return "Selection";
        case GameStates::Running: return "Running";
        case GameStates::Paused: return "Paused";
        case GameStates::GameOver: return "GameOver";
    }
    // Reached only by a number outside the enumerators, such as 9 cast to the enum.
    return "Unknown";
}

std::string_view GameState::Name(RunStates state) {
    switch (state) {
        case RunStates::WaitingFirstSelection: return "WaitingFirstSelection";
        case RunStates::WaitingSecondSelection: return "WaitingSecondSelection";
        case RunStates::WaitingSelectionMatch: return "WaitingSelectionMatch";
        case RunStates::WaitingFailedAttempt: return "WaitingFailedAttempt";
    }
    return "Unknown";
}

}  // namespace tilvo
