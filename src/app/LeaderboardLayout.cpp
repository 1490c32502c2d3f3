/*
 * Builds the leaderboard's interface once and hands its parts to a LeaderboardScreen component
 * through pointers, colours and a row factory. The steppers and type buttons call straight back
 * into that component, while Close goes through the game manager. The twenty or so units of
 * spacing between blocks are not set during building: the card, controls, list and close row get
 * their final rectangles from the arrangement callback at the end. The content and error panels
 * share one area and both start hidden, so the list area stays empty until one of them is
 * activated.
 */
#include "app/LeaderboardLayout.h"

#include "app/CompositionContext.h"
#include "app/ClickBinding.h"
#include "app/InterfaceStyle.h"
#include "app/ScreenRoot.h"
#include "engine/core/Image.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/RectTransform.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/UiImage.h"
#include "game/GameManager.h"
#include "screens/LeaderboardScreen.h"
#include "ui/ScreenArrangement.h"

#include <algorithm>
#include <cmath>

namespace tilvo {

using namespace engine;
using namespace style;

namespace {
// A row is 112 tall on a pitch of 124, which leaves 12 units between neighbours.
constexpr float RowPitch = 124;
constexpr float RowHeight = 112;
const Color SelectedType = Color::Rgba8(74, 112, 214);
const Color UnselectedType = Color::Rgba8(44, 52, 92);
const Color StepDisabled{0.45f, 0.45f, 0.5f, 0.35f};  // a step with nowhere to go fades back
const Color OwnRow = Color::Rgba8(255, 214, 102, 64);   // the player's own result: a warm gold wash
constexpr Vector2 ControlsSize{940, 580};

// Places `rect` by anchors, pivot, position and size (a stretched axis takes offsets in size).
void Place(GameObject& o, Vector2 anchorMin, Vector2 anchorMax, Vector2 pivot, Vector2 position, Vector2 size) {
    // The object must already carry a RectTransform, since the result is dereferenced unchecked; a
    // bare CreateObject needs the component added first, as Row does.
    auto& rect = *o.GetComponent<RectTransform>();
    rect.anchorMin = anchorMin;
    rect.anchorMax = anchorMax;
    rect.pivot = pivot;
    rect.anchoredPosition = position;
    rect.sizeDelta = size;
}

// Fills the parent less the given margins (left, top, right, bottom).
void Inset(GameObject& o, float left, float top, float right, float bottom) {
    // With a centred pivot, unequal margins also shift the centre by half their difference.
    // Margins of 10 left and 30 right make the rectangle 40 narrower and move it 10 to the left,
    // so its left edge lands at 10. Vertically up is positive, hence bottom minus top.
    Place(o, {0, 0}, {1, 1}, {0.5f, 0.5f}, {(left - right) * 0.5f, (bottom - top) * 0.5f}, {-(left + right), -(top + bottom)});
}

// A head and shoulders on a round navy badge: the avatar of players without a picture.
TexturePtr GuestAvatar() {
    constexpr int N = 96;
    // Zero-filled, so the pixels skipped outside the badge circle stay fully transparent.
    Image image{N, N, std::vector<std::uint8_t>(N * N * 4, 0)};
    auto put = [&](int x, int y, Color c) {
        // Four bytes per pixel, row by row: pixel (1, 1) starts at byte (96 + 1) * 4 = 388.
        std::uint8_t* p = &image.Rgba[static_cast<size_t>((y * N + x) * 4)];
        p[0] = static_cast<std::uint8_t>(c.r * 255), p[1] = static_cast<std::uint8_t>(c.g * 255);
        p[2] = static_cast<std::uint8_t>(c.b * 255), p[3] = static_cast<std::uint8_t>(c.a * 255);
    };
    const Color badge = Color::Rgba8(70, 84, 140), figure = Color::Rgba8(196, 206, 236);
    for (int y = 0; y < N; ++y) {
        for (int x = 0; x < N; ++x) {
            // Measured from the image's middle to the pixel's centre; the half keeps the picture
            // symmetric, with x = 0 giving -47.5 and x = 95 giving 47.5.
            const float fx = static_cast<float>(x) + 0.5f - N / 2.0f, fy = static_cast<float>(y) + 0.5f - N / 2.0f;
            if (std::hypot(fx, fy) > N / 2.0f) continue;
            const bool head = std::hypot(fx, fy + 10) < 17;                                   // rows run top to bottom
            // An ellipse centred 44 below the middle, 30 high and 37.5 wide from its centre, so
            // its top is at 14. The head ends at 7, which leaves a band of badge colour as the
            // neck, and the circle test above trims the shoulders at the badge's rim.
            const bool shoulders = fy > 14 && std::hypot(fx / 1.25f, fy - 44) < 30;
            put(x, y, head || shoulders ? figure : badge);
        }
    }
    return Texture::Create("GuestPicture", std::move(image));
}

// One authored row: "Panel/Rank", "Panel/Avatar", "Panel/Name", "Panel/Value".
GameObject& Row(Scene& scene, Transform& content, int index) {
    // The index sets the row's name, its place and its shade, so the rows must be numbered from 0
    // without gaps to form an even list.
    GameObject& row = scene.CreateObject(std::to_string(index), &content);
    row.AddComponent<RectTransform>();
    // Hung from the content's top edge, so a change in the content's height does not move the
    // rows. Row 3 has its top at -372 and its bottom at -484, and row 4 begins at -496.
    Place(row, {0, 1}, {1, 1}, {0.5f, 1}, {0, -RowPitch * static_cast<float>(index)}, {0, RowHeight});
    Fill(row, index % 2 == 0 ? Color{1, 1, 1, 0.06f} : Color{1, 1, 1, 0.025f}, 24, false);
    GameObject& panel = scene.CreateObject("Panel", &row.GetTransform());
    panel.AddComponent<RectTransform>().Stretch();

    GameObject& rank = Element(scene, panel.GetTransform(), "Rank", {0, 0}, {120, RowHeight});
    Place(rank, {0, 0.5f}, {0, 0.5f}, {0, 0.5f}, {8, 0}, {120, RowHeight});
    Text(rank, BodySize, MutedText, true).alignment = TextAlignment::Right;

    GameObject& avatar = Element(scene, panel.GetTransform(), "Avatar", {0, 0}, {84, 84});
    Place(avatar, {0, 0.5f}, {0, 0.5f}, {0, 0.5f}, {150, 0}, {84, 84});
    // A radius of 42 is half the 84-unit side, which makes the avatar a circle.
    Fill(avatar, Color{1, 1, 1, 1}, 42, false);

    GameObject& name = Element(scene, panel.GetTransform(), "Name", {0, 0}, {0, RowHeight});
    // The name takes the width the fixed columns leave: it starts at 246, after the avatar's end
    // at 234, and stops 262 short of the right edge. The value begins 258 from that edge (28 +
    // 230), so 4 units separate them. Widening either column means changing these numbers too.
    Place(name, {0, 0}, {1, 1}, {0, 0.5f}, {246, 0}, {-246 - 262, 0});
    Text(name, BodySize, TextColor, false).alignment = TextAlignment::Left;

    GameObject& value = Element(scene, panel.GetTransform(), "Value", {0, 0}, {230, RowHeight});
    Place(value, {1, 0.5f}, {1, 0.5f}, {1, 0.5f}, {-28, 0}, {230, RowHeight});
    Text(value, BodySize, TitleColor, true).alignment = TextAlignment::Right;
    row.SetActive(false);  // the screen activates a row per entry
    return row;
}
}  // namespace

LeaderboardScreen& ComposeLeaderboard(const CompositionContext& context) {
    Scene& scene = context.scene;
    GameObject& canvas = context.screensCanvas;
    GameObject& screenObject = context.screens;
    // The game manager must exist before this is called, as Close is wired to it below.
    GameManager& gameManager = *context.game.gameManager;
    auto& screen = screenObject.AddComponent<LeaderboardScreen>();
    const ScreenRoot frame = MakeScreenRoot(scene, canvas, "LeaderboardScreen", screen);
    GameObject& panel = frame.panel->GetGameObject();

    // The card: a gold edge with the navy face inset by 4 units.
    GameObject& card = Element(scene, panel.GetTransform(), "Card", {0, 0}, {980, 1000});
    Fill(card, PanelEdge, PanelRadius, true);
    GameObject& face = Element(scene, card.GetTransform(), "Face", {0, 0}, {0, 0});
    Inset(face, 4, 4, 4, 4);
    // The radius shrinks by the same 4 units as the inset, so the gold edge keeps an even width
    // round the corners.
    Fill(face, PanelColor, PanelRadius - 4, false);
    Transform& f = face.GetTransform();

    // The type buttons further down are created with these same two colours, Score as the selected
    // one; keep them in step.
    screen.SelectedTypeColor = SelectedType;
    screen.UnselectedTypeColor = UnselectedType;
    screen.EntryHighlightColor = OwnRow;
    screen.GuestPicture = GuestAvatar();
    // The click listeners hold this raw pointer, so the screen component has to live as long as
    // the buttons can be clicked.
    LeaderboardScreen* self = &screen;

    // Controls: title, board stepper (the board and mode shown), theme stepper, type buttons;
    // they move as one block between arrangements.
    GameObject& controls = Element(scene, f, "Controls", {0, 0}, ControlsSize);
    Transform& k = controls.GetTransform();
    MakeLabel(scene, k, "Title", "Leaderboard", TitleSize, TitleColor, true, {0, 235}, {900, 110});
    GameObject& boardRow = Element(scene, k, "BoardRow", {0, 105}, {940, MinTouch});
    // Centred 395 from the middle and 150 wide, a step button reaches 470, the edge of the
    // 940-unit row. Its inner side is at 320, clear of the 600-wide label, which ends at 300. The
    // theme stepper below uses the same columns.
    screen.PrevBoardButton = &MakeButton(scene, boardRow.GetTransform(), "PrevBoard", "<", Action, {-395, 0}, {150, MinTouch});
    screen.NextBoardButton = &MakeButton(scene, boardRow.GetTransform(), "NextBoard", ">", Action, {395, 0}, {150, MinTouch});
    screen.BoardText = &MakeLabel(scene, boardRow.GetTransform(), "Board", "", BodySize, MutedText, true, {0, 0}, {600, MinTouch});
    for (Button* step : {screen.PrevBoardButton, screen.NextBoardButton}) step->colors.disabledColor = StepDisabled;
    screen.PrevBoardButton->onClick.AddListener([self] { self->OnClickPrevBoard(); });
    screen.NextBoardButton->onClick.AddListener([self] { self->OnClickNextBoard(); });
    GameObject& themeRow = Element(scene, k, "ThemeRow", {0, -35}, {940, ButtonHeight});
    screen.PrevThemeButton = &MakeButton(scene, themeRow.GetTransform(), "Prev", "<", Action, {-395, 0}, {150, ButtonHeight});
    screen.NextThemeButton = &MakeButton(scene, themeRow.GetTransform(), "Next", ">", Action, {395, 0}, {150, ButtonHeight});
    screen.Theme = &MakeLabel(scene, themeRow.GetTransform(), "Theme", "", HeadingSize, TextColor, true, {0, 0}, {600, 120});
    for (Button* step : {screen.PrevThemeButton, screen.NextThemeButton}) step->colors.disabledColor = StepDisabled;
    screen.PrevThemeButton->onClick.AddListener([self] { self->OnClickPrevTheme(); });
    screen.NextThemeButton->onClick.AddListener([self] { self->OnClickNextTheme(); });
    GameObject& typeRow = Element(scene, k, "TypeRow", {0, -185}, {940, MinTouch});
    // Score, time, moves, and the day's daily list of the board.
    screen.ScoreButton = &MakeButton(scene, typeRow.GetTransform(), "Score", "Score", SelectedType, {-357, 0}, {226, MinTouch});
    // Four buttons of 226 on a pitch of 238 leave gaps of 12, and the outer ones end at 357 + 113
    // = 470, flush with the steppers above.
    screen.TimeButton = &MakeButton(scene, typeRow.GetTransform(), "Time", "Time", UnselectedType, {-119, 0}, {226, MinTouch});
    screen.MovesButton = &MakeButton(scene, typeRow.GetTransform(), "Moves", "Moves", UnselectedType, {119, 0}, {226, MinTouch});
    screen.TodayButton = &MakeButton(scene, typeRow.GetTransform(), "Today", "Today", UnselectedType, {357, 0}, {226, MinTouch});
    screen.ScoreButton->onClick.AddListener([self] { self->OnClickScoreType(); });
    screen.TimeButton->onClick.AddListener([self] { self->OnClickTimeType(); });
    screen.MovesButton->onClick.AddListener([self] { self->OnClickMovesType(); });
    screen.TodayButton->onClick.AddListener([self] { self->OnClickTodayType(); });

    // The list area: the scroll view of rows, or in its place the error panel.
    GameObject& list = Element(scene, f, "List", {0, 0}, {0, 0});
    GameObject& lbContent = Element(scene, list.GetTransform(), "LBContent", {0, 0}, {0, 0});
    lbContent.GetComponent<RectTransform>()->Stretch();
    GameObject& scrollObject = Element(scene, lbContent.GetTransform(), "Scroll", {0, 0}, {0, 0});
    scrollObject.GetComponent<RectTransform>()->Stretch();
    Fill(scrollObject, Color{0, 0, 0, 0.18f}, 28, true);  // takes the drags between rows
    auto& scroll = scrollObject.AddComponent<ScrollView>();
    GameObject& content = Element(scene, scrollObject.GetTransform(), "Content", {0, 0}, {0, 0});
    // Pinned to the top at full width with no height yet; rows extend downwards from its upper
    // edge.
    Place(content, {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 0});
    scroll.content = content.GetComponent<RectTransform>();
    screen.myScrollRect = &scroll;
    screen.scrollableContent = scroll.content;
    // Makes a further row on request. Since it passes index 0, such a row comes out named "0", in
    // the first place, with the even shade and inactive.
    screen.itemTemplate = [](Scene& s, Transform* parent) -> GameObject& { return Row(s, *parent, 0); };
    // The rows are built up front, up to the screen's own limit, and wait inactive.
    for (int i = 0; i < LeaderboardScreen::MAX_ITEMS; ++i) Row(scene, content.GetTransform(), i);
    lbContent.SetActive(false);  // nothing to list before the first answer
    screen.LBContent = lbContent.GetComponent<RectTransform>();

    GameObject& lbError = Element(scene, list.GetTransform(), "LBError", {0, 0}, {0, 0});
    lbError.GetComponent<RectTransform>()->Stretch();
    Fill(lbError, Color{0, 0, 0, 0.18f}, 28, false);
    MakeLabel(scene, lbError.GetTransform(), "Message", "This leaderboard could not be loaded.\nPlease try again later.", BodySize,
              MutedText, false, {0, 0}, {860, 200});
    lbError.SetActive(false);
    screen.LBError = lbError.GetComponent<RectTransform>();

    GameObject& closeObject = Element(scene, f, "CloseRow", {0, 0}, {440, ButtonHeight});
    Button& close = MakeButton(scene, closeObject.GetTransform(), "Close", "Close", Decline, {0, 0}, {440, ButtonHeight});
    ClickBinding::Wire(close, gameManager, TILVO_HANDLER(OnClickLeaderboardClose));

    // Portrait: a tall card, controls over the list. Landscape: a wide card, controls and the
    // close button in a column on the left, the list on the right.
    auto& orientation = canvas.AddComponent<ScreenArrangement>();
    orientation.area = frame.panel;
    // The captured names are references to scene objects, so the callback refers to those objects
    // and not to this function's locals; it stays valid after the return as long as they exist.
    orientation.arrange = [&card, &controls, &list, &closeObject](Vector2 units) {
        const bool portrait = !ScreenArrangement::IsLandscape(units);
        if (!portrait) {
            Place(card, {0.5f, 0}, {0.5f, 1}, {0.5f, 0.5f}, {0, 0}, {1800, -60});
            Place(controls, {0, 1}, {0, 1}, {0, 1}, {30, -30}, ControlsSize);
            // 500 is the middle of the controls column, which runs from 30 to 970.
            Place(closeObject, {0, 0}, {0, 0}, {0.5f, 0}, {500, 50}, {440, ButtonHeight});
            // The list as wide as the card allows: a long name and a grouped score side by side
            // in larger text.
            Place(list, {0, 0}, {1, 1}, {1, 0.5f}, {-30, 0}, {-1000, -60});
        } else {
            // Both branches set the same four rectangles in full, anchors and pivots included, so
            // nothing is left over from the other orientation after a turn.
            Place(card, {0.5f, 0}, {0.5f, 1}, {0.5f, 0.5f}, {0, 0}, {1000, -100});
            Place(controls, {0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, -20}, ControlsSize);
            Place(closeObject, {0.5f, 0}, {0.5f, 0}, {0.5f, 0}, {0, 40}, {440, ButtonHeight});
            // The controls' top margin, their height and the gap under them: 20 + 580 + 20 = 620.
            constexpr float above = 20 + ControlsSize.y + 20;
            // Leaves 620 free above and 220 below for the close button. The height is the face's
            // less 840, and the centre moves by (220 - 620) / 2 = -200 to split that unevenly. A
            // change to the controls' size carries through, but the 220 has to be adjusted by
            // hand.
            Place(list, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, (220 - above) * 0.5f}, {-60, -(above + 220)});
        }
    };
    return screen;
}

}  // namespace tilvo
