// Shown when the last pair of a game has been found; showing it records the finished game.
// It merges the result into the statistics and best results of the board, mode and theme,
// saves, shows the theme, score, time, moves and best streak (with the stored best beside each
// result that fell short of it), pulses the results green or red, and resets the game record.
#pragma once

#include "engine/scene/MathTypes.h"
#include "engine/tween/Tween.h"
#include "model/GameResult.h"
#include "screens/TextState.h"
#include "ui/BaseScreen.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tilvo {

namespace engine {
class TextLabel;
}

class GameData;
class ThemeManager;
class VFXManager;

class GameOverScreen : public BaseScreen {
public:
    // Authored with the scene.
    engine::TextLabel* ThemeText = nullptr;
    engine::TextLabel* ScoreText = nullptr;
    engine::TextLabel* TimeText = nullptr;
    engine::TextLabel* MovesText = nullptr;
    engine::TextLabel* StreakText = nullptr;
    engine::TextLabel* BestScoreLabel = nullptr;
    engine::TextLabel* BestScoreText = nullptr;
    engine::TextLabel* BestTimeLabel = nullptr;
    engine::TextLabel* BestTimeText = nullptr;
    engine::TextLabel* BestMovesLabel = nullptr;
    engine::TextLabel* BestMovesText = nullptr;
    engine::TextLabel* BestStreakLabel = nullptr;
    engine::TextLabel* BestStreakText = nullptr;
    engine::TextLabel* DailyText = nullptr;  // in the theme's place after a daily game: the theme and the day's standing
    engine::Color GoodColor{0, 1, 0, 1};  // set or equalled the best
    engine::Color BadColor{1, 0, 0, 1};   // below the best
    float TextDuration = 0.5f;            // seconds per step of the results animation

    // A daily game's result: its day and board, and whether it was the day's entry or practice.
    struct DailyResult {
        std::string date;
        std::string boardId;
        bool entry = false;
    };

    // Set by the game before each push after a daily game: what it was.
    std::optional<DailyResult> Daily;

    std::vector<TextState> FxTexts;  // the four animated results of this showing
    VFXManager* vfxManager = nullptr;

    std::string ClassName() const override { return "GameOverScreen"; }

    // The finished game, as the game manager raises it just before it asks for this screen; a
    // showing without one reads the game record as it stands.
    void TakeFinishedGame(const GameResult& result) { _finished = result; }

    void CaptureAndAdjust() override;  // the base capture, then the board effects
    void PrePush() override;           // records the finished game and fills the screen
    void PostPush() override;          // the particles and the results' pulse
    void Pop() override;               // slides out, then gives the results back their look
    // "Food · Rank 3 today": the daily line for a theme's name and the day's standing.
    static std::string DailyLine(const std::string& themeName, bool entry, int rank);

protected:
    void LateUpdate() override;  // the day's rank, when the backend tells it while the screen shows

private:
    ThemeManager* Themes() const;
    static void ShowRow(engine::TextLabel* label, engine::TextLabel* value, bool shown);
    void RestoreResults();  // each result label's captured colour and a scale of 1
    void ShowDaily();

    std::string _dailyTheme;           // the finished daily game's theme name
    std::uint64_t _dailyRevision = 0;  // of the daily record last shown

    engine::TweenPtr _slideOut;  // while the panel slides out
    std::optional<GameResult> _finished;
};

}  // namespace tilvo
