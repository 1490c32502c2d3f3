/*
 * Shows a finished game's results against the stored bests and takes the screen down again.
 * PrePush takes the result left by TakeFinishedGame, or else the game record, fills the labels,
 * lists the results to animate in FxTexts, then clears the record and saves. PostPush colours and
 * pulses that list, and Pop slides the panel out and gives the labels back their look before
 * hiding it. For a daily game, LateUpdate rewrites the day's line when the daily record's revision
 * moves.
 */
#include "screens/GameOverScreen.h"

#include "backend/DailyChallenge.h"
#include "backend/TilvoUser.h"
#include "backend/TilvoUtilities.h"
#include "board/VFXManager.h"
#include "engine/core/Log.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/TextLabel.h"
#include "model/GameData.h"
#include "model/GameStats.h"
#include "persistence/LocalData.h"
#include "persistence/SaveManager.h"
#include "stats/GameStatsManager.h"
#include "themes/ThemeManager.h"

#include <string>

namespace tilvo {

using engine::Log;
namespace tweens = engine::Tweens;

namespace {
void SetText(engine::TextLabel* label, std::string text) {
    if (label) label->SetText(std::move(text));
}
}  // namespace

void GameOverScreen::CaptureAndAdjust() {
    BaseScreen::CaptureAndAdjust();
    vfxManager = GetScene().FindObjectOfType<VFXManager>(true);
}

ThemeManager* GameOverScreen::Themes() const { return GetScene().FindObjectOfType<ThemeManager>(true); }

void GameOverScreen::ShowRow(engine::TextLabel* label, engine::TextLabel* value, bool shown) {
    if (label) label->GetGameObject().SetActive(shown);
    if (value) value->GetGameObject().SetActive(shown);
}

void GameOverScreen::RestoreResults() {
    // Works on the list of the last showing, so it has to run before PrePush clears FxTexts and
    // captures the labels anew; otherwise a green or red label would be captured as its normal
    // look.
    for (const TextState& state : FxTexts) {
        state.text->color = state.textColor;
        state.text->GetTransform().localScale = {1, 1, 1};
    }
}

void GameOverScreen::PrePush() {
    if (_slideOut) {
        // Shown again while sliding out: the slide ends here, the results first get their look back.
        _slideOut->Kill();
        _slideOut.reset();
        RestoreResults();
    }
    // The game was counted in the statistics as it ended (GameManager::BeginGameOver), before the
    // board's effect; the screen shows the result against the bests as they now stand.
    SaveManager& saves = SaveManager::Current();
    // A daily game has a record of its own beside the game that waits for Play.
    LocalData& local = saves.GetLocalData();
    GameData& record = Daily && local.DailyGame ? *local.DailyGame : *local.Game;
    const GameResult game = _finished.value_or(GameResult{record.boardId, record.mode, record.themeId, record.score, record.elapsedTime,
                                                          record.moves, record.bestMatchStreak});
    // The result was copied out above; clearing it here makes it count for one showing only.
    _finished.reset();

    ThemeManager* themes = Themes();
    const std::optional<std::string> themeName = themes ? themes->GetThemeName(game.themeId) : std::nullopt;
    SetText(ThemeText, themeName.value_or(""));
    // Set before ShowDaily, which builds the day's line from it, now and again on later revisions.
    _dailyTheme = themeName.value_or("");
    if (ThemeText) ThemeText->GetGameObject().SetActive(!Daily);
    if (DailyText) DailyText->GetGameObject().SetActive(Daily.has_value());
    if (Daily) {
        ShowDaily();
        // The daily game is over: nothing of it is in progress any more.
        DailyChallenge::Current().SetGameDate("");
    }
    SetText(ScoreText, TilvoUtilities::FormatScore(game.score));
    SetText(TimeText, TilvoUtilities::FormatElapsedTime(game.elapsedTime));
    SetText(MovesText, std::to_string(game.moves));
    SetText(StreakText, std::to_string(game.bestMatchStreak));

    const GameStats& best = GameStatsManager::Current().GetGameStats(game.boardId, game.mode, game.themeId);
    FxTexts.clear();
    // The bests already include this game, so an equal value means it set or matched the best.
    // With a best score of 150, a game of 120 is marked as short and its best row is shown below;
    // a game of 150 is good and the row stays hidden. Time and moves run the other way: lower is
    // better.
    const std::pair<engine::TextLabel*, bool> results[] = {{ScoreText, best.BestScore == game.score},
                                                           {TimeText, best.BestTime == game.elapsedTime},
                                                           {MovesText, best.BestMoves == game.moves},
                                                           {StreakText, best.BestStreak == game.bestMatchStreak}};
    for (const auto& [label, good] : results)
        if (label) FxTexts.emplace_back(*label, good);

    ShowRow(BestScoreLabel, BestScoreText, game.score < best.BestScore);
    SetText(BestScoreText, TilvoUtilities::FormatScore(best.BestScore));
    ShowRow(BestTimeLabel, BestTimeText, game.elapsedTime > best.BestTime);
    SetText(BestTimeText, TilvoUtilities::FormatElapsedTime(best.BestTime));
    ShowRow(BestMovesLabel, BestMovesText, game.moves > best.BestMoves);
    SetText(BestMovesText, std::to_string(best.BestMoves));
    ShowRow(BestStreakLabel, BestStreakText, game.bestMatchStreak < best.BestStreak);
    SetText(BestStreakText, std::to_string(best.BestStreak));

    // The finished game is no longer in progress.
    record.Reset();
    // Saved after the reset, so the finished game is not stored as one still in progress.
    saves.Save(SaveManager::SAVE_NAME);
    TilvoUser::Current().Save();
}

std::string GameOverScreen::DailyLine(const std::string& themeName, bool entry, int rank) {
    // Practice wins over any rank, and a rank of 0 means none is known yet: an entry with rank 0
    // reads "Today's entry". An empty theme name drops the separator too.
    const std::string standing = !entry ? "Practice round"
                                 : rank > 0 ? "Rank " + std::to_string(rank) + " today"
                                            : "Today's entry";
    return themeName.empty() ? standing : themeName + " \u00b7 " + standing;
}

void GameOverScreen::ShowDaily() {
    DailyChallenge& daily = DailyChallenge::Current();
    // Noting the revision along with the line keeps LateUpdate from rebuilding it until the record
    // changes. Callers make sure Daily is set.
    _dailyRevision = daily.Revision();
    const DailyPlayData* play = daily.Played(Daily->date, Daily->boardId);
    SetText(DailyText, DailyLine(_dailyTheme, Daily->entry, play ? play->rank : 0));
}

void GameOverScreen::LateUpdate() {
    if (!Daily || !UIScreen || !UIScreen->ActiveSelf()) return;
    if (DailyChallenge::Current().Revision() != _dailyRevision) ShowDaily();
}

void GameOverScreen::PostPush() {
    if (vfxManager) vfxManager->ShowGameOverFx();
    const float step = TextDuration;
    for (const TextState& state : FxTexts) {
        engine::TextLabel& label = *state.text;
        tweens::ColorTo(label, state.good ? GoodColor : BadColor, step);
        const auto object = label.GetGameObject().GetHandle();
        // Grows to 1.5 in one step and returns to 1 in a second, one second in all at the default
        // 0.5; the colour stays until RestoreResults. The second tween goes through a handle,
        // since the label may be gone by then.
        tweens::Scale(label.GetTransform(), 1.5f, step)->OnComplete([object, step] {
            if (engine::GameObject* o = object.Get()) tweens::Scale(o->GetTransform(), 1.0f, step);
        });
    }
}

void GameOverScreen::Pop() {
    Log::Info("Hiding GameOverUI...");
    if (vfxManager) vfxManager->HideGameOverFx();
    StopSlide();  // a slide in still running gives way to the slide out
    const auto self = GetHandleAs<GameOverScreen>();
    auto hidden = [self] {
        GameOverScreen* screen = self.Get();
        if (!screen) return;
        screen->_slideOut.reset();
        screen->RestoreResults();
        if (screen->UIScreen) screen->UIScreen->SetActive(false);
    };
    if (!UIPanel) {
        hidden();
        return;
    }
    // Kept so that PrePush can stop it; left running, its completion would hide a screen that has
    // been shown again.
    _slideOut = tweens::AnchorPosY(*UIPanel, originalY, SlideDuration);
    _slideOut->OnComplete(hidden);
}

}  // namespace tilvo
