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

constexpr Vector2 SignInSize{520, MinTouch};
constexpr Vector2 CommandSize{470, ButtonHeight};
constexpr Vector2 PlaySize{700, 176};

// A sign-in button: the service's name on the left, the caption (the screen keeps it current)
// on the right.
Button& SignInButton(Scene& scene, Transform& parent, const std::string& name, const std::string& service, Color face, Color ink,
                     TextLabel*& caption) {
    Button& button = MakeButton(scene, parent, name, "Sign In", face, {0, 0}, SignInSize);
    GameObject& text = *button.GetGameObject().FindChild("Text");
    caption = text.GetComponent<TextLabel>();
    Inset(text, 44, 0, 44, 0);
    caption->alignment = TextAlignment::Right;
    caption->fontSize = CaptionSize;
    caption->bold = false;
    caption->color = ink;
    GameObject& label = scene.CreateObject("Service", &button.GetTransform());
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
    GameObject& commands = Element(scene, panel, "Commands", {0, 0}, {980, 560});
    Transform& c = commands.GetTransform();
    Button& play = MakeButton(scene, c, "Play", "Play", Confirm, {0, 190}, PlaySize);
    play.GetGameObject().FindChild("Text")->GetComponent<TextLabel>()->fontSize = 64;
    ClickBinding::Wire(play, manager, TILVO_HANDLER(OnClickMainMenuPlay));
    struct Command {
        const char* name;
        ClickHandler handler;
        Vector2 at;
    };
    const Command list[] = {{"Leaderboard", TILVO_HANDLER(OnClickLeaderboard), {-245, 0}},
                            {"My Scores", TILVO_HANDLER(OnClickMyScores), {245, 0}},
                            {"More Themes", TILVO_HANDLER(OnClickGetThemes), {-245, -164}},
                            {"Options", TILVO_HANDLER(OnClickOptions), {245, -164}}};
    for (const Command& command : list) {
        Button& button = MakeButton(scene, c, command.name, command.name, Action, command.at, CommandSize);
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
    arrangement.arrange = [&chip, &about, test, &titleBlock, &commands, &signIn](Vector2 units) {
        const bool landscape = ScreenArrangement::IsLandscape(units);
        Place(chip, {0, 1}, {40, -36}, {520, 112});
        Place(about.GetGameObject(), {1, 1}, {-40, -26}, {230, MinTouch});
        if (test) Place(test->GetGameObject(), {1, 1}, {-290, -26}, {170, MinTouch});
        const Vector2 centre{0.5f, 0.5f};
        if (landscape) {
            // The title on the left, the commands on the right, sign-in across the bottom (two
            // services' buttons are wider than either column).
            Place(commands, {1, 0.5f}, {-40, 30}, {980, 560}, {1, 0.5f});
            Place(titleBlock, {0, 0.5f}, {(units.x - 1020) * 0.5f, 100}, {900, 620}, centre);
            Place(signIn, {0.5f, 0}, {0, 130}, {1100, SignInSize.y}, centre);
        } else {
            // Top to bottom: title, commands, sign-in; tall phones spread them out.
            Place(titleBlock, {0.5f, 0.74f}, {0, 0}, {900, 620}, centre);
            Place(commands, {0.5f, 0.36f}, {0, 0}, {980, 560}, centre);
            Place(signIn, {0.5f, 0}, {0, 130}, {1000, SignInSize.y}, centre);
        }
    };
    return screen;
}

}  // namespace tilvo
