// The in-game display: the moves, matches, time and score labels over the board and the pop-up
// message. The game manager owns it and keeps the counters; the display only shows them.
#pragma once

#include "engine/scene/MathTypes.h"

#include <string>

namespace tilvo::engine {
class GameObject;
class TextLabel;
}  // namespace tilvo::engine

namespace tilvo {

class GameHud {
public:
    // Authored with the scene.
    engine::GameObject* InGameUI = nullptr;
    engine::TextLabel* AttemptsText = nullptr;
    engine::TextLabel* MatchesText = nullptr;
    engine::TextLabel* TimeElapsedText = nullptr;
    engine::TextLabel* ScoreText = nullptr;
    engine::TextLabel* InGameMessage = nullptr;
    float IGADuration = 0.75f;

    engine::Vector2 originalIGMPosition{0, 0};

    void RememberMessagePosition();                      // at start-up: where the pop-up message returns to
    void Hide();                                         // the whole display off
    void Show();                                         // the display on, the pop-up message off
    void ShowAttempts(int attempts);                     // "Moves: n"
    void ShowMatches(int matches, int totalMatches);     // "Matches: m/t"
    void ShowScore(int old_score, int new_score);        // counts from old to new; equal values show at once
    void ShowTimeElapsed(float elapsedTime);             // "Time: m:ss"
    void ShowMessage(const std::string& message);        // grows, holds, shrinks back and hides
};

}  // namespace tilvo
