// Where the game stands: the top-level state and the two-tap turn.
#pragma once

#include <cstdint>
#include <string_view>

namespace tilvo {

class PieceHelper;

class GameState {
public:
    enum class GameStates : std::int32_t { MainMenu = 0, Options = 1, Selection = 2, Running = 3, Paused = 4, GameOver = 5 };
    enum class RunStates : std::int32_t {
        WaitingFirstSelection = 0,
        WaitingSecondSelection = 1,
        WaitingSelectionMatch = 2,
        WaitingFailedAttempt = 3
    };

    GameState() = default;

    // Borrowed pieces of the current turn; not cleared when a turn ends (only the match check reads them).
    PieceHelper* Piece1 = nullptr;
    PieceHelper* Piece2 = nullptr;
    GameStates State = GameStates::MainMenu;
    RunStates RunState = RunStates::WaitingFirstSelection;

    static GameState& Current();
    void Reset();  // State and RunState to their initial values; the pieces stay

    static std::string_view Name(GameStates state);
    static std::string_view Name(RunStates state);
};

}  // namespace tilvo
