/*
 * Builds the results card shown after a game and connects it to the game manager. ComposeGameOver
 * adds the screen component, subscribes it to the finished-game event, then creates labels, rows
 * and buttons at provisional positions and stores the labels in the screen's fields. Final
 * positions come from the arrange function handed to a ScreenArrangement, which works them out
 * from the canvas size. The context's game manager must already exist, since it is dereferenced at
 * once.
 */
#include "app/GameOverLayout.h"

#include "app/ClickBinding.h"
#include "app/CompositionContext.h"
#include "app/InterfaceStyle.h"
#include "app/ScreenPlacement.h"
#include "app/ScreenRoot.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/RectTransform.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/UiImage.h"
#include "game/GameManager.h"
#include "screens/GameOverScreen.h"
#include "ui/ScreenArrangement.h"

#include <algorithm>
#include <vector>

namespace tilvo {

using namespace engine;
using namespace style;

namespace {
// The board's particles stay in view around the card.
const Color Dim = Color{0.02f, 0.03f, 0.08f, 0.35f};
const Color RowColor = Color::Rgba8(36, 44, 84);

constexpr float RowHeight = 128;
// The row height plus a gap of 16 units, so a taller row needs a larger pitch too.
constexpr float RowPitch = 144;

// The card's width follows from this: 780 + 100 = 880 in portrait and 2 * 780 + 120 = 1680 in
// landscape.
constexpr float RowWidth = 780;

// Borrowed pointers that carry a new row's parts back to the composer; the scene's objects are not
// owned here.
struct ResultRow {
    GameObject* row = nullptr;
    TextLabel* value = nullptr;
    TextLabel* bestLabel = nullptr;
    TextLabel* bestValue = nullptr;
};

// Caption on the left, this game's value in the middle, the stored best on the right.
ResultRow Row(Scene& scene, Transform& parent, const std::string& name, const std::string& caption) {
    constexpr float width = RowWidth;
    GameObject& row = Element(scene, parent, name, {0, 0}, {width, RowHeight});
    Fill(row, RowColor, 26, false);
    Transform& r = row.GetTransform();
    TextLabel& label = MakeLabel(scene, r, "Caption", caption, BodySize, MutedText, true, {0, 0}, {width * 0.34f, RowHeight});
    // The caption hangs on the row's left edge, the value on its middle and the best on its right
    // edge.
    Place(label.GetGameObject(), {0, 0.5f}, {36, 0}, {width * 0.34f, RowHeight});
    label.alignment = TextAlignment::Left;
    ResultRow out;
    out.row = &row;
    // Right-aligned at one edge in every row: the four values read as one column of figures.
    out.value = &MakeLabel(scene, r, "Value", "", 60, TextColor, true, {0, 0}, {300, RowHeight});
    Place(out.value->GetGameObject(), {0.5f, 0.5f}, {-10, 0}, {300, RowHeight});
    out.value->alignment = TextAlignment::Right;
    // The stored best, small on the right: a caption over the value.
    out.bestLabel = &MakeLabel(scene, r, "BestCaption", "Best", 30, MutedText, false, {0, 0}, {200, 44});
    Place(out.bestLabel->GetGameObject(), {1, 0.5f}, {-28, 26}, {200, 44});
    out.bestLabel->alignment = TextAlignment::Right;
    out.bestValue = &MakeLabel(scene, r, "BestValue", "", BodySize, TitleColor, true, {0, 0}, {200, 56});
    Place(out.bestValue->GetGameObject(), {1, 0.5f}, {-28, -18}, {200, 56});
    out.bestValue->alignment = TextAlignment::Right;
    return out;
}
}  // namespace

GameOverScreen& ComposeGameOver(const CompositionContext& context) {
    Scene& scene = context.scene;
    GameObject& screensCanvas = context.screensCanvas;
    GameObject& screensObject = context.screens;
    GameManager& manager = *context.game.gameManager;
    auto& screen = screensObject.AddComponent<GameOverScreen>();
    // The listener holds a handle instead of a reference, so a game that finishes after the screen
    // is gone finds null and does nothing.
    manager.GameFinished.AddListener([shown = screen.GetHandleAs<GameOverScreen>()](const GameResult& result) {
        if (GameOverScreen* over = shown.Get()) over->TakeFinishedGame(result);
    });
    const ScreenRoot frame = MakeScreenRoot(scene, screensCanvas, "GameOver", screen);
    frame.root->GetComponent<UiImage>()->color = Dim;
    screen.GoodColor = Color::Rgba8(120, 232, 150);
    screen.BadColor = Color::Rgba8(255, 118, 118);

    GameObject& face = MakePanel(scene, frame.panel->GetTransform(), "Card", {0, 0}, {960, 1120});
    // MakePanel returns the inner face, whose parent is the edge around it. Both are kept because
    // the arrangement sizes them separately but scales the edge alone.
    GameObject& edge = *face.Parent();
    Transform& c = face.GetTransform();
    TextLabel& title = MakeLabel(scene, c, "Title", "All pairs found!", TitleSize, TitleColor, true, {0, 0}, {RowWidth, 110});
    screen.ThemeText = &MakeLabel(scene, c, "Theme", "", HeadingSize, TextColor, false, {0, 0}, {RowWidth, 80});
    // After a daily game the theme's line also tells the day's standing.
    screen.DailyText = &MakeLabel(scene, c, "Daily", "", BodySize, TitleColor, true, {0, 0}, {RowWidth, 80});
    // It shares the theme line's rectangle, so it starts hidden.
    screen.DailyText->GetGameObject().SetActive(false);
    const ResultRow score = Row(scene, c, "ScoreRow", "Score");
    const ResultRow time = Row(scene, c, "TimeRow", "Time");
    const ResultRow moves = Row(scene, c, "MovesRow", "Moves");
    const ResultRow streak = Row(scene, c, "StreakRow", "Best streak");
    screen.ScoreText = score.value;
    screen.BestScoreLabel = score.bestLabel;
    screen.BestScoreText = score.bestValue;
    screen.TimeText = time.value;
    screen.BestTimeLabel = time.bestLabel;
    screen.BestTimeText = time.bestValue;
    screen.MovesText = moves.value;
    screen.BestMovesLabel = moves.bestLabel;
    screen.BestMovesText = moves.bestValue;
    screen.StreakText = streak.value;
    screen.BestStreakLabel = streak.bestLabel;
    screen.BestStreakText = streak.bestValue;

    Button& again = MakeButton(scene, c, "Play Again", "Play Again", Confirm, {0, 0}, {410, 160});
    ClickBinding::Wire(again, manager, TILVO_HANDLER(PlayAgain));
    Button& menu = MakeButton(scene, c, "Main Menu", "Main Menu", Action, {0, 0}, {410, 160});
    ClickBinding::Wire(menu, manager, TILVO_HANDLER(CloseGameOver));

    auto& arrangement = screensCanvas.AddComponent<ScreenArrangement>();
    arrangement.area = frame.panel;
    // The arrange function outlives this call, so it takes a copy of this local vector; the
    // references it captures lead to scene objects.
    const std::vector<GameObject*> rows{score.row, time.row, moves.row, streak.row};
    arrangement.arrange = [&screen, &edge, &face, &title, rows, &again, &menu](Vector2 units) {
        RestBelow(screen);
        const bool landscape = ScreenArrangement::IsLandscape(units);
        // Portrait: one column of results; landscape: two columns, so the card stays low.
        const Vector2 card = landscape ? Vector2{2 * RowWidth + 120, 820} : Vector2{RowWidth + 100, 1120};
        // Offsets below are measured from the card's centre, so the top lies at 560 in portrait
        // and 410 in landscape.
        const float top = card.y * 0.5f;
        Place(edge, {0.5f, 0.5f}, {0, 0}, card);
        // Eight units less in each direction leaves 4 units of the edge showing all round.
        Place(face, {0.5f, 0.5f}, {0, 0}, card - Vector2(8, 8));
        Place(title.GetGameObject(), {0.5f, 0.5f}, {0, top - 90}, {RowWidth, 110});
        Place(screen.ThemeText->GetGameObject(), {0.5f, 0.5f}, {0, top - 188}, {RowWidth, 80});
        Place(screen.DailyText->GetGameObject(), {0.5f, 0.5f}, {0, top - 188}, {RowWidth, 80});
        for (std::size_t i = 0; i < rows.size(); ++i) {
            // Landscape fills left to right, then down: x is -410 or 410, and y is 80 for score
            // and time, -64 for moves and streak. Portrait stacks them at 230, 86, -58 and -202.
            const Vector2 at = landscape ? Vector2{(i % 2 == 0 ? -0.5f : 0.5f) * (RowWidth + 40), top - 330 - static_cast<float>(i / 2) * RowPitch}
                                         : Vector2{0, top - 330 - static_cast<float>(i) * RowPitch};
            Place(*rows[i], {0.5f, 0.5f}, at, {RowWidth, RowHeight});
        }
        // Measured from the card's bottom edge, so both orientations share these numbers. Centres
        // 400 apart and widths of 380 leave a gap of 20.
        Place(again.GetGameObject(), {0.5f, 0}, {-200, 120}, {380, 160}, {0.5f, 0.5f});
        Place(menu.GetGameObject(), {0.5f, 0}, {200, 120}, {380, 160}, {0.5f, 0.5f});
        // A canvas too small for the card (a short landscape phone) shrinks the whole card.
        const float fit = std::min({1.0f, (units.y - 60) / card.y, (units.x - 60) / card.x});
        edge.GetTransform().localScale = {fit, fit, 1};
    };
    return screen;
}

}  // namespace tilvo
