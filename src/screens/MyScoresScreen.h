// The player's own bests, one statistics entry (board, mode and theme) a page: the theme's name
// with the best score, time, moves and streak. Opens on the last board and theme played; the
// step buttons page through the entries with a shake of the score panel.
#pragma once

#include "engine/scene/MathTypes.h"
#include "engine/scene/RectTransform.h"
#include "engine/ui/Button.h"
#include "engine/ui/TextLabel.h"
#include "model/GameStats.h"
#include "ui/BaseScreen.h"

#include <string>
#include <vector>

namespace tilvo {

class ThemeManager;

class MyScoresScreen : public BaseScreen {
public:
    // Authored with the scene.
    engine::TextLabel* ThemeText = nullptr;
    engine::TextLabel* BoardText = nullptr;  // the entry's board and mode: what its results are for
    engine::Button* PrevThemeButton = nullptr;
    engine::Button* NextThemeButton = nullptr;
    engine::RectTransform* ScorePanel = nullptr;  // holds the four values; shaken on a step
    engine::TextLabel* ScoreText = nullptr;
    engine::TextLabel* TimeText = nullptr;
    engine::TextLabel* MovesText = nullptr;
    engine::TextLabel* StreakText = nullptr;
    // Shown instead of the score panel when no entry belongs to a theme of the catalogue.
    engine::TextLabel* EmptyText = nullptr;

    std::string currentBoard, currentMode, currentThemeId;  // declared for the shown entry; unused
    ThemeManager* themeManager = nullptr;                   // looked up on each push
    std::vector<GameStats> stats;                           // the entries shown, rebuilt on each push
    int statIndex = 0;
    engine::Vector3 shakeStrength{10, 10, 10};

    static constexpr const char* NO_SCORES_TEXT = "Play a theme to see your best scores here.";

    std::string ClassName() const override { return "MyScoresScreen"; }
    void PrePush() override;

    void OnClickPrevTheme();
    void OnClickNextTheme();
    void SwitchScore(int index);

private:
    void Step(int delta);
    void ShowEmpty();
};

}  // namespace tilvo
