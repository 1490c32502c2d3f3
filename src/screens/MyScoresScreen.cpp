/*
 * Fills a screen that pages through the player's best results. PrePush copies the statistics
 * entries whose theme is still known into stats and picks a starting page. SwitchScore then writes
 * that page into the labels, or ShowEmpty takes over when nothing was copied. The two step buttons
 * go through Step, which moves statIndex by one and calls SwitchScore again. statIndex has a
 * meaning only while stats holds entries.
 */
#include "screens/MyScoresScreen.h"

#include "backend/TilvoUtilities.h"
#include "ui/BoardCaption.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/tween/Tweens.h"
#include "model/GameStatsData.h"
#include "persistence/SaveManager.h"
#include "persistence/UserData.h"
#include "themes/ThemeManager.h"

namespace tilvo {

void MyScoresScreen::PrePush() {
    BaseScreen::PrePush();
    themeManager = GetScene().FindObjectOfType<ThemeManager>(true);

    // Rebuilt on every push, so games finished since the last showing appear.
    const UserData& user = *SaveManager::Current().GetRemoteData().User;
    // Without a theme manager no entry passes the filter, so the screen shows the empty text just
    // as it does for a player with no statistics.
    stats.clear();
    if (user.gameStats) {
        for (const GameStats& entry : user.gameStats->Stats)
            if (themeManager && themeManager->HasThemeData(entry.ThemeId)) stats.push_back(entry);
    }
    if (stats.empty()) {
        ShowEmpty();
        return;
    }
    // Stays 0 when no entry matches the last board and theme. If two entries differ only in mode,
    // the earlier one in the list opens.
    int first = 0;  // the mode is not compared
    for (int i = 0; i < static_cast<int>(stats.size()); ++i) {
        if (stats[i].ThemeId == user.lastThemeId && stats[i].BoardId == user.lastBoard) {
            first = i;
            break;
        }
    }
    SwitchScore(first);
}

void MyScoresScreen::ShowEmpty() {
    // Every entry belongs to a theme that left the catalogue: say so instead of an empty panel.
    statIndex = 0;
    if (ThemeText) ThemeText->SetText("");
    if (BoardText) BoardText->SetText("");
    if (ScorePanel) ScorePanel->GetGameObject().SetActive(false);
    if (EmptyText) {
        EmptyText->SetText(NO_SCORES_TEXT);
        EmptyText->GetGameObject().SetActive(true);
    }
    if (PrevThemeButton) PrevThemeButton->interactable = false;
    if (NextThemeButton) NextThemeButton->interactable = false;
}

void MyScoresScreen::SwitchScore(int index) {
    // An index outside the list leaves the page as it is.
    if (index < 0 || index >= static_cast<int>(stats.size())) return;
    statIndex = index;
    if (ScorePanel) ScorePanel->GetGameObject().SetActive(true);
    if (EmptyText) EmptyText->GetGameObject().SetActive(false);
    const GameStats& entry = stats[static_cast<size_t>(index)];
    if (ThemeText) ThemeText->SetText(themeManager ? themeManager->GetThemeName(entry.ThemeId).value_or("") : "");
    if (BoardText) BoardText->SetText(BoardCaption::Of(themeManager ? themeManager->boards.get() : nullptr, entry.BoardId, entry.Mode));
    if (ScoreText) ScoreText->SetText(TilvoUtilities::FormatScore(entry.BestScore));
    if (TimeText) TimeText->SetText(TilvoUtilities::FormatElapsedTime(entry.BestTime));
    if (MovesText) MovesText->SetText(std::to_string(entry.BestMoves));
    if (StreakText) StreakText->SetText(std::to_string(entry.BestStreak));
    // With three entries, page 0 turns off the previous button, page 2 the next one, and page 1
    // leaves both on; a single entry turns off both.
    if (PrevThemeButton) PrevThemeButton->interactable = statIndex > 0;
    if (NextThemeButton) NextThemeButton->interactable = statIndex < static_cast<int>(stats.size()) - 1;
}

void MyScoresScreen::OnClickPrevTheme() { Step(-1); }
void MyScoresScreen::OnClickNextTheme() { Step(+1); }

void MyScoresScreen::Step(int delta) {
    const int next = statIndex + delta;
    // Checked before the shake, so a step past either end leaves the panel still.
    if (next < 0 || next >= static_cast<int>(stats.size())) return;
    if (ScorePanel) {
        // A shake already running ends where it began, so a new one starts from the rest position.
        if (engine::TweenManager* tweens = engine::TweenManager::Current()) tweens->KillTarget(ScorePanel->GetGameObject(), true);
        engine::Tweens::ShakeAnchorPos(*ScorePanel, 1.0f, {shakeStrength.x, shakeStrength.y}, 10, 90, true);
    }
    SwitchScore(next);
}

}  // namespace tilvo
