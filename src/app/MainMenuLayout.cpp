#include "app/MainMenuLayout.h"

#include "app/ClickBinding.h"
#include "app/CompositionContext.h"
#include "app/InterfaceStyle.h"
#include "app/ScreenPlacement.h"
#include "app/ScreenRoot.h"
#include "BuildSettings.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/RectTransform.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/UiImage.h"
#include "game/GameManager.h"
#include "screens/MainMenuScreen.h"
#include "ui/ScreenArrangement.h"
#include "ui/RowLayout.h"

#include <algorithm>

namespace tilvo {

using namespace engine;
using namespace style;

namespace {
const Color MenuBackdrop = Color::Rgba8(18, 22, 44);
const Color ChipColor = Color::Rgba8(40, 48, 90);
const Color FacebookBlue = Color::Rgba8(24, 119, 242);
const Color AppleBlack = Color::Rgba8(12, 12, 14);
const Color GoogleWhite = Color::Rgba8(246, 247, 250);
const Color GoogleText = Color::Rgba8(60, 64, 67);

const Color DailyFace = Color::Rgba8(34, 42, 84);
const Color DailyStepDisabled{0.45f, 0.45f, 0.5f, 0.35f};

constexpr Vector2 SignInSize{520, MinTouch};
constexpr Vector2 CommandSize{470, ButtonHeight};
constexpr Vector2 PlaySize{700, 150};
// The daily card: three rows where the screen is tall, two where it is wide.
constexpr Vector2 DailyTall{980, 460};
constexpr Vector2 DailyWide{980, 300};
constexpr float Gap = 20;
// Play, the daily card and the four commands, top to bottom.
constexpr float CommandsHeight(Vector2 daily) { return PlaySize.y + Gap + daily.y + Gap + ButtonHeight + 24 + ButtonHeight; }

// A sign-in button: the service's name on the left, the caption (the screen keeps it current)
// on the right.
Button& SignInButton(Scene& scene, Transform& parent, const std::string& name, const std::string& service, Color face, Color ink,
                     TextLabel*& caption) {
    // The lookup below relies on MakeButton naming its label child "Text". That label becomes the
    // right-hand caption and is handed back through the reference parameter, which is how the
    // screen's text pointers get filled.
    Button& button = MakeButton(scene, parent, name, "Sign In", face, {0, 0}, SignInSize);
    GameObject& text = *button.GetGameObject().FindChild("Text");
    caption = text.GetComponent<TextLabel>();
    Inset(text, 44, 0, 44, 0);
    caption->alignment = TextAlignment::Right;
    caption->fontSize = CaptionSize;
    caption->bold = false;
    caption->color = ink;
    GameObject& label = scene.CreateObject("Service", &button.GetTransform());
    // Same insets as the caption: the two labels share one rectangle and are kept apart only by
    // opposite alignment, so long wording on either side eats into the same width.
    Inset(label, 44, 0, 44, 0);
    TextLabel& serviceText = Text(label, BodySize, ink, true);
    serviceText.alignment = TextAlignment::Left;
    serviceText.SetText(service);
    return button;
}

// Four cards above the title: two face down, a matched pair face up (the screen gives the pair
// a theme's picture once one has loaded).
void Cards(Scene& scene, Transform& parent, MainMenuScreen& screen) {
    const float pitch = 158;
    for (int i = 0; i < 4; ++i) {
        const Vector2 at{(static_cast<float>(i) - 1.5f) * pitch, (i % 2 == 0) ? 10.0f : -10.0f};
        GameObject& edge = Element(scene, parent, "Card" + std::to_string(i), at, {128, 160});
        Fill(edge, PanelEdge, 22, false);
        GameObject& face = Element(scene, edge.GetTransform(), "Face", {0, 0}, {116, 148});
        if (i % 2 == 1) {
            screen.CardPictures.push_back(&Fill(face, Color{1, 1, 1, 1}, 18, false));
        } else {
            Fill(face, Color::Rgba8(44, 56, 110), 18, false);
            MakeLabel(scene, face.GetTransform(), "Mark", "?", 76, TitleColor, true, {0, 4}, {116, 148});
        }
    }
}
// The daily card: "Daily" with the day, today's theme of the board and whether it was played on
// top; the board (stepped through with < and >), Play and the day's leaderboard below.
struct DailyParts {
    GameObject* card = nullptr;
    GameObject* title = nullptr;
    GameObject* date = nullptr;
    GameObject* theme = nullptr;
    GameObject* status = nullptr;
    GameObject* prev = nullptr;
    GameObject* board = nullptr;
    GameObject* next = nullptr;
    GameObject* play = nullptr;
    GameObject* ranks = nullptr;
};

DailyParts DailyCard(Scene& scene, Transform& parent, MainMenuScreen& screen, GameManager& manager) {
    DailyParts parts;
    GameObject& card = Element(scene, parent, "DailyCard", {0, 0}, DailyWide);
    Fill(card, PanelEdge, 40, false);
    GameObject& face = Element(scene, card.GetTransform(), "Face", {0, 0}, {0, 0});
    Inset(face, 4, 4, 4, 4);
    Fill(face, DailyFace, 36, false);
    Transform& f = face.GetTransform();
    screen.DailyCard = &card;
    parts.card = &card;

    TextLabel& title = MakeLabel(scene, f, "Title", "Daily", HeadingSize, TitleColor, true, {0, 0}, {210, 80});
    title.alignment = TextAlignment::Left;
    parts.title = &title.GetGameObject();
    screen.DailyDateText = &MakeLabel(scene, f, "Date", "", CaptionSize, MutedText, false, {0, 0}, {300, 44});
    screen.DailyDateText->alignment = TextAlignment::Left;
    parts.date = &screen.DailyDateText->GetGameObject();
    screen.DailyThemeText = &MakeLabel(scene, f, "Theme", "", BodySize, TextColor, true, {0, 0}, {620, 64});
    screen.DailyThemeText->alignment = TextAlignment::Right;
    parts.theme = &screen.DailyThemeText->GetGameObject();
    screen.DailyStatusText = &MakeLabel(scene, f, "Status", "", CaptionSize, Confirm, true, {0, 0}, {620, 50});
    screen.DailyStatusText->alignment = TextAlignment::Right;
    parts.status = &screen.DailyStatusText->GetGameObject();

    MainMenuScreen* self = &screen;
    screen.DailyPrevBoard = &MakeButton(scene, f, "DailyPrevBoard", "<", Action, {0, 0}, {MinTouch, MinTouch});
    screen.DailyBoardText = &MakeLabel(scene, f, "Board", "", BodySize, TextColor, true, {0, 0}, {220, MinTouch});
    screen.DailyNextBoard = &MakeButton(scene, f, "DailyNextBoard", ">", Action, {0, 0}, {MinTouch, MinTouch});
    for (Button* step : {screen.DailyPrevBoard, screen.DailyNextBoard}) step->colors.disabledColor = DailyStepDisabled;
    screen.DailyPrevBoard->onClick.AddListener([self] { self->OnClickDailyPrevBoard(); });
    screen.DailyNextBoard->onClick.AddListener([self] { self->OnClickDailyNextBoard(); });
    parts.prev = &screen.DailyPrevBoard->GetGameObject();
    parts.board = &screen.DailyBoardText->GetGameObject();
    parts.next = &screen.DailyNextBoard->GetGameObject();

    Button& ranks = MakeButton(scene, f, "DailyLeaderboard", "Ranks", Action, {0, 0}, {190, MinTouch});
    screen.DailyBoardsButton = &ranks;
    ClickBinding::Wire(ranks, manager, TILVO_HANDLER(OnClickDailyLeaderboard));
    Button& play = MakeButton(scene, f, "DailyPlay", "Play", Confirm, {0, 0}, {230, MinTouch});
    screen.DailyPlayButton = &play;
    screen.DailyPlayText = play.GetGameObject().FindChild("Text")->GetComponent<TextLabel>();
    ClickBinding::Wire(play, manager, TILVO_HANDLER(OnClickMainMenuDaily));
    for (Button* button : {&ranks, &play}) button->colors.disabledColor = DailyStepDisabled;
    parts.play = &play.GetGameObject();
    parts.ranks = &ranks.GetGameObject();
    return parts;
}

// Tall: the day and theme, then the board across the card, then Play and the leaderboard.
// Wide: the day and theme over one row of the board, Play and the leaderboard.
void ArrangeDaily(const DailyParts& p, bool tall) {
    constexpr float pad = 24, edge = 20;
    const Vector2 size = tall ? DailyTall : DailyWide;
    p.card->GetComponent<RectTransform>()->sizeDelta = size;
    // "Daily" and the day on one line at the left, the theme over the standing at the right.
    Place(*p.title, {0, 1}, {32, -pad + 4}, {170, 80}, {0, 1});
    Place(*p.date, {0, 1}, {32 + 175, -pad + 4}, {240, 80}, {0, 1});
    Place(*p.theme, {1, 1}, {-32, -pad + 6}, {420, 64}, {1, 1});
    Place(*p.status, {1, 1}, {-32, -pad - 68}, {420, 50}, {1, 1});
    // Wide, the buttons are short: their captions ("Practice", "Continue") a size smaller than
    // the buttons' own.
    constexpr float own = 52;
    for (GameObject* button : {p.play, p.ranks}) button->FindChild("Text")->GetComponent<TextLabel>()->fontSize = tall ? own : CaptionSize + 4;
    if (tall) {
        const float row = edge + MinTouch + 18;
        Place(*p.prev, {0, 0}, {edge, row}, {MinTouch, MinTouch}, {0, 0});
        Place(*p.next, {1, 0}, {-edge, row}, {MinTouch, MinTouch}, {1, 0});
        Place(*p.board, {0.5f, 0}, {0, row}, {size.x - 2 * (edge + MinTouch), MinTouch}, {0.5f, 0});
        const float half = (size.x - 2 * edge - 16) * 0.5f;
        Place(*p.play, {0, 0}, {edge, edge}, {half, MinTouch}, {0, 0});
        Place(*p.ranks, {1, 0}, {-edge, edge}, {half, MinTouch}, {1, 0});
    } else {
        Place(*p.prev, {0, 0}, {edge, edge}, {MinTouch, MinTouch}, {0, 0});
        Place(*p.board, {0, 0}, {edge + MinTouch, edge}, {220, MinTouch}, {0, 0});
        Place(*p.next, {0, 0}, {edge + MinTouch + 220, edge}, {MinTouch, MinTouch}, {0, 0});
        Place(*p.ranks, {1, 0}, {-edge, edge}, {190, MinTouch}, {1, 0});
        Place(*p.play, {1, 0}, {-edge - 190 - 16, edge}, {230, MinTouch}, {1, 0});
    }
}
}  // namespace

MainMenuScreen& ComposeMainMenu(const CompositionContext& context) {
    Scene& scene = context.scene;
    GameObject& screensCanvas = context.screensCanvas;
    GameObject& screensObject = context.screens;
    GameManager& manager = *context.game.gameManager;
    auto& screen = screensObject.AddComponent<MainMenuScreen>();
    const ScreenRoot frame = MakeScreenRoot(scene, screensCanvas, "MainMenu", screen);
    // Shown and hidden at once: the panel rests in place, the root waits hidden for the push.
    frame.panel->anchoredPosition.y = 0;
    frame.root->SetActive(false);
    PanelBackdrop(scene, *frame.panel, MenuBackdrop);
    Transform& panel = frame.panel->GetTransform();

    // The player, top left; About (and the developers' test button) top right.
    GameObject& chip = Element(scene, panel, "NameChip", {0, 0}, {520, 112});
    Fill(chip, ChipColor, 56, false);
    GameObject& avatar = Element(scene, chip.GetTransform(), "Avatar", {0, 0}, {76, 76});
    Place(avatar, {0, 0.5f}, {18, 0}, {76, 76});
    Fill(avatar, TitleColor, 38, false);
    screen.NameText = &MakeLabel(scene, chip.GetTransform(), "Name", "", BodySize, TextColor, true, {0, 0}, {400, 112});
    Place(screen.NameText->GetGameObject(), {0, 0.5f}, {112, 0}, {390, 112});
    screen.NameText->alignment = TextAlignment::Left;

    Button& about = MakeButton(scene, panel, "About", "About", ChipColor, {0, 0}, {230, MinTouch});
    ClickBinding::Wire(about, manager, TILVO_HANDLER(OnClickAbout));
    Button* test = nullptr;
    if constexpr (build::DeveloperShortcuts) {
        // A developers' check of the message box; release builds have no such button.
        test = &MakeButton(scene, panel, "TestButton", "Test", Color::Rgba8(52, 58, 84), {0, 0}, {170, MinTouch});
        test->GetGameObject().FindChild("Text")->GetComponent<TextLabel>()->color = MutedText;
        screen.TestButton = test;
        ClickBinding::Wire(*test, manager, TILVO_HANDLER(OnClickMainMenuTest));
    }

    // Title block.
    GameObject& titleBlock = Element(scene, panel, "TitleBlock", {0, 0}, {900, 620});
    Transform& title = titleBlock.GetTransform();
    GameObject& cards = Element(scene, title, "Cards", {0, 170}, {640, 180});
    Cards(scene, cards.GetTransform(), screen);
    MakeLabel(scene, title, "Title", "Tilvo", 190, TitleColor, true, {0, -60}, {900, 220});
    MakeLabel(scene, title, "Tagline", "Find every pair", BodySize, MutedText, false, {0, -210}, {900, 70});

    // Commands.
    GameObject& commands = Element(scene, panel, "Commands", {0, 0}, {980, CommandsHeight(DailyWide)});
    Transform& c = commands.GetTransform();
    Button& play = MakeButton(scene, c, "Play", "Play", Confirm, {0, 0}, PlaySize);
    play.GetGameObject().FindChild("Text")->GetComponent<TextLabel>()->fontSize = 64;
    Place(play.GetGameObject(), {0.5f, 1}, {0, 0}, PlaySize, {0.5f, 1});
    ClickBinding::Wire(play, manager, TILVO_HANDLER(OnClickMainMenuPlay));
    // Beside Play, the day's shared deal.
    const DailyParts daily = DailyCard(scene, c, screen, manager);
    Place(*daily.card, {0.5f, 1}, {0, -(PlaySize.y + Gap)}, DailyWide, {0.5f, 1});
    struct Command {
        const char* name;
        ClickHandler handler;
        Vector2 at;
    };
    // From the block's bottom.
    constexpr float second = ButtonHeight * 0.5f, first = second + ButtonHeight + 24;
    const Command list[] = {{"Leaderboard", TILVO_HANDLER(OnClickLeaderboard), {-245, first}},
                            {"My Scores", TILVO_HANDLER(OnClickMyScores), {245, first}},
                            {"More Themes", TILVO_HANDLER(OnClickGetThemes), {-245, second}},
                            {"Options", TILVO_HANDLER(OnClickOptions), {245, second}}};
    for (const Command& command : list) {
        Button& button = MakeButton(scene, c, command.name, command.name, Action, {0, 0}, CommandSize);
        Place(button.GetGameObject(), {0.5f, 0}, command.at, CommandSize, {0.5f, 0.5f});
        ClickBinding::Wire(button, manager, command.handler);
    }

    // Sign-in: the screen shows Facebook, Apple on iOS and Google on Android where the build can
    // reach them, and the group not at all when it can reach none.
    GameObject& signIn = Element(scene, panel, "SignIn", {0, 0}, {1000, SignInSize.y});
    screen.SignInGroup = &signIn;
    MakeLabel(scene, signIn.GetTransform(), "Hint", "Sign in to keep your progress on every device", CaptionSize, MutedText, false,
              {0, 112}, {1000, 56});
    GameObject& row = Element(scene, signIn.GetTransform(), "Buttons", {0, 0}, {1000, SignInSize.y});
    row.AddComponent<RowLayout>().spacing = 24;  // the shown ones side by side, centred
    Transform& s = row.GetTransform();
    screen.FBButton = &SignInButton(scene, s, "Facebook", "Facebook", FacebookBlue, Color{1, 1, 1, 1}, screen.FBButtonText);
    ClickBinding::Wire(*screen.FBButton, manager, TILVO_HANDLER(OnClickFBLogin));
    screen.AppleButton = &SignInButton(scene, s, "Apple", "Apple", AppleBlack, Color{1, 1, 1, 1}, screen.AppleButtonText);
    ClickBinding::Wire(*screen.AppleButton, manager, TILVO_HANDLER(OnClickAppleLogin));
    screen.AppleButton->GetGameObject().SetActive(false);
    screen.GoogleButton = &SignInButton(scene, s, "Google", "Google", GoogleWhite, GoogleText, screen.GoogleButtonText);
    ClickBinding::Wire(*screen.GoogleButton, manager, TILVO_HANDLER(OnClickGoogleLogin));
    screen.GoogleButton->GetGameObject().SetActive(false);

    auto& arrangement = screensCanvas.AddComponent<ScreenArrangement>();
    arrangement.area = frame.panel;
    screen.Arrangement = &arrangement;
    arrangement.arrange = [&chip, &about, test, &titleBlock, &commands, &signIn, daily](Vector2 units) {
        const bool landscape = ScreenArrangement::IsLandscape(units);
        Place(chip, {0, 1}, {40, -36}, {520, 112});
        Place(about.GetGameObject(), {1, 1}, {-40, -26}, {230, MinTouch});
        if (test) Place(test->GetGameObject(), {1, 1}, {-290, -26}, {170, MinTouch});
        const Vector2 centre{0.5f, 0.5f};
        if (landscape) {
            // The title on the left, the commands on the right, sign-in across the bottom (two
            // services' buttons are wider than either column). The commands fit between the
            // top bar and sign-in, a little smaller on a short screen.
            ArrangeDaily(daily, false);
            const Vector2 size{980, CommandsHeight(DailyWide)};
            const float below = signIn.ActiveSelf() ? 210 : 40;
            const float fit = std::min(1.0f, (units.y - 160 - below) / size.y);
            Place(commands, {1, 0}, {-40, below}, size, {1, 0});
            commands.GetTransform().localScale = {fit, fit, 1};
            Place(titleBlock, {0, 0.5f}, {(units.x - 1020) * 0.5f, 100}, {900, 620}, centre);
            Place(signIn, {0.5f, 0}, {0, 130}, {1100, SignInSize.y}, centre);
        } else {
            // Top to bottom: title, commands, sign-in; tall phones spread them out.
            ArrangeDaily(daily, true);
            commands.GetTransform().localScale = {1, 1, 1};
            Place(titleBlock, {0.5f, 0.77f}, {0, 0}, {900, 620}, centre);
            Place(commands, {0.5f, 0.39f}, {0, 0}, {980, CommandsHeight(DailyTall)}, centre);
            Place(signIn, {0.5f, 0}, {0, 130}, {1000, SignInSize.y}, centre);
        }
    };
    return screen;
}

}  // namespace tilvo
