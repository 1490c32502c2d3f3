/*
 * Builds the my-scores screen in one pass: a card holding a theme stepper, a panel of four best
 * values and a close button. The pointers stored on the screen component let it fill the texts
 * later; no scores are read here. The stepper's clicks go straight to that component, while Close
 * goes to the game manager. Positions are offsets from the parent's centre in interface units, so
 * moving the score panel carries its rows along.
 */
#include "app/MyScoresLayout.h"

#include "app/CompositionContext.h"
#include "app/ClickBinding.h"
#include "app/InterfaceStyle.h"
#include "app/ScreenRoot.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/RectTransform.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/UiImage.h"
#include "game/GameManager.h"
#include "screens/MyScoresScreen.h"

namespace tilvo {

using namespace engine;
using namespace style;

namespace {
constexpr Vector2 CardSize{980, 1000};

// One line of the score panel: caption on the left, the value on the right.
TextLabel& ValueRow(Scene& scene, Transform& panel, const std::string& name, const std::string& caption, float y) {
    // Caption and value meet the row's edges: -180 - 230 = -410 and 210 + 200 = 410, half of 820.
    // Their boxes overlap between 10 and 50, so a long caption beside a long value can collide.
    GameObject& row = Element(scene, panel, name, {0, y}, {820, 96});
    TextLabel& label = Text(Element(scene, row.GetTransform(), "Caption", {-180, 0}, {460, 96}), BodySize, MutedText, false);
    label.alignment = TextAlignment::Left;
    label.SetText(caption);
    TextLabel& value = Text(Element(scene, row.GetTransform(), "Value", {210, 0}, {400, 96}), HeadingSize, TitleColor, true);
    value.alignment = TextAlignment::Right;
    return value;
}
}  // namespace

MyScoresScreen& ComposeMyScores(const CompositionContext& context) {
    Scene& scene = context.scene;
    GameObject& canvas = context.screensCanvas;
    GameObject& screenObject = context.screens;
    // Dereferenced without a check, so the game manager must exist before this runs.
    GameManager& gameManager = *context.game.gameManager;
    auto& screen = screenObject.AddComponent<MyScoresScreen>();
    // Sets the screen's UIScreen and UIPanel too, and leaves the panel parked below the canvas.
    const ScreenRoot frame = MakeScreenRoot(scene, canvas, "MyScoresScreen", screen);
    GameObject& panel = frame.panel->GetGameObject();

    GameObject& card = MakePanel(scene, panel.GetTransform(), "Card", {0, 0}, CardSize);
    Transform& c = card.GetTransform();
    MakeLabel(scene, c, "Title", "My Scores", TitleSize, TitleColor, true, {0, 410}, {900, 110});
    Fill(Element(scene, c, "Rule", {0, 345}, {820, 4}), Color{1, 0.84f, 0.4f, 0.35f}, 2, false);


    // The stepper: previous, the theme's name over its board and mode, next.
    screen.PrevThemeButton = &MakeButton(scene, c, "Prev", "<", Action, {-375, 230}, {150, ButtonHeight});
    screen.NextThemeButton = &MakeButton(scene, c, "Next", ">", Action, {375, 230}, {150, ButtonHeight});
    // The texts fit between the step buttons: 580 wide reaches 290 either side, and the buttons
    // begin at 375 - 75 = 300.
    screen.ThemeText = &MakeLabel(scene, c, "ThemeText", "", HeadingSize, TextColor, true, {0, 252}, {580, 80});
    screen.BoardText = &MakeLabel(scene, c, "BoardText", "", CaptionSize, MutedText, true, {0, 186}, {580, 52});
    for (Button* step : {screen.PrevThemeButton, screen.NextThemeButton}) step->colors.disabledColor = {0.45f, 0.45f, 0.5f, 0.35f};
    // The listeners keep this plain pointer, so the screen must outlive both buttons' clicks.
    MyScoresScreen* self = &screen;
    screen.PrevThemeButton->onClick.AddListener([self] { self->OnClickPrevTheme(); });
    screen.NextThemeButton->onClick.AddListener([self] { self->OnClickNextTheme(); });

    GameObject& scores = Element(scene, c, "ScorePanel", {0, -100}, {880, 420});
    Fill(scores, Color{1, 1, 1, 0.05f}, 32, false);
    screen.ScorePanel = scores.GetComponent<RectTransform>();
    Transform& s = scores.GetTransform();
    // Rows are 96 high at a pitch of 100, leaving 4 between them; the outer edges at 198 stay
    // inside the panel's half height of 210.
    screen.ScoreText = &ValueRow(scene, s, "Score", "Best Score", 150);
    screen.TimeText = &ValueRow(scene, s, "Time", "Best Time", 50);
    screen.MovesText = &ValueRow(scene, s, "Moves", "Best Moves", -50);
    screen.StreakText = &ValueRow(scene, s, "Streak", "Best Streak", -150);

    // Centred on the same spot as the score panel, so it starts inactive; with both active they
    // would overlap.
    screen.EmptyText = &MakeLabel(scene, c, "EmptyText", "", BodySize, MutedText, false, {0, -100}, {880, 200});
    screen.EmptyText->GetGameObject().SetActive(false);

    Button& close = MakeButton(scene, c, "Close", "Close", Decline, {0, -410}, {420, ButtonHeight});
    ClickBinding::Wire(close, gameManager, TILVO_HANDLER(CloseMyScores));
    return screen;
}

}  // namespace tilvo
