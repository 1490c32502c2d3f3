/*
 * Builds the debug screen's interface once and leaves behind a callback that lays it out for the
 * current screen shape. The positions and most of the sizes given at creation are placeholders,
 * since the callback sets them again from the panel size it picks. The DebugScreen component sits
 * on the screen manager's object, while its visible parts hang under the screens' canvas. The game
 * manager must already be in the context, because the buttons are wired to it here.
 */
#include "app/DebugLayout.h"

#include "app/CompositionContext.h"
#include "BuildSettings.h"
#include "app/ClickBinding.h"
#include "app/InterfaceStyle.h"
#include "app/ScreenRoot.h"
#include "engine/services/ServiceUrls.h"
#include "engine/scene/RectTransform.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/TextLabel.h"
#include "game/GameManager.h"
#include "screens/DebugScreen.h"
#include "ui/ScreenArrangement.h"

namespace tilvo {

using namespace engine;
using namespace style;

namespace {
// Dereferences without a check, so it is only for objects that carry a RectTransform.
RectTransform& RectOf(GameObject& o) { return *o.GetComponent<RectTransform>(); }
}  // namespace

DebugScreen& ComposeDebugLayout(const CompositionContext& context) {
    Scene& scene = context.scene;
    GameObject& screensCanvas = context.screensCanvas;
    GameObject& screenManagerObject = context.screens;
    GameManager& manager = *context.game.gameManager;
    auto& screen = screenManagerObject.AddComponent<DebugScreen>();
    DebugScreen::URL = engine::ServiceUrls::Current().Probe;  // a run pointed at another backend probes that one
    const ScreenRoot frame = MakeScreenRoot(scene, screensCanvas, "DebugScreen", screen);
    Transform& panel = frame.panel->GetGameObject().GetTransform();

    GameObject& face = MakePanel(scene, panel, "DebugPanel", {0, 0}, {1000, 1400});
    Transform& content = face.GetTransform();
    TextLabel& title = MakeLabel(scene, content, "Title", "Debug", TitleSize, TitleColor, true, {0, 0}, {900, 110});
    TextLabel& caption = MakeLabel(scene, content, "Caption", "Account and connection (copied to the clipboard)", CaptionSize, MutedText,
                                   false, {0, 0}, {900, 60});
    GameObject& inset = Element(scene, content, "TextBox", {0, 0}, {900, 600});
    Fill(inset, Color{0, 0, 0, 0.28f}, 28, false);
    GameObject& textObject = Element(scene, inset.GetTransform(), "DebugText", {0, 0}, {840, 540});
    // Stretched to its parent, the text takes its size from the inset, and the negative sizeDelta
    // becomes a margin of 40 units across and 50 down in total. That is why the callback below
    // resizes the inset but not the text.
    RectOf(textObject).Stretch();
    RectOf(textObject).sizeDelta = {-40, -50};
    screen.DebugText = &Text(textObject, BodySize, TextColor, false);
    screen.DebugText->alignment = TextAlignment::TopLeft;

    Button& close = MakeButton(scene, content, "Close", "Close", Action, {0, 0}, {380, ButtonHeight});
    ClickBinding::Wire(close, manager, TILVO_HANDLER(OnClickDebugClose));
    // Stays null unless developer shortcuts are built in; the callback uses that to choose between
    // one centred button and a pair.
    Button* test = nullptr;
    if constexpr (build::DeveloperShortcuts) {
        test = &MakeButton(scene, content, "Test", "Test", Confirm, {0, 0}, {380, ButtonHeight});
        ClickBinding::Wire(*test, manager, TILVO_HANDLER(OnClickDebugTest));
    }

    // Portrait: one column; landscape: the same column, wider and shorter, buttons side by side.
    auto& orientation = screensCanvas.AddComponent<ScreenArrangement>();
    orientation.area = frame.panel;
    // MakePanel returns the inner face; its parent is the edge around it, and the two must be
    // resized together.
    GameObject* panelEdge = face.Parent();
    TextLabel* debugText = screen.DebugText;
    // Runs after this function has returned. The reference captures name scene objects, which
    // outlive the call; test and debugText are local pointers, so they have to be copied.
    orientation.arrange = [panelEdge, &face, &title, &caption, &inset, &close, test, debugText](Vector2 units) {
        const bool portrait = !ScreenArrangement::IsLandscape(units);
        // The account id is one long line: the type is smaller where the panel is narrow.
        debugText->fontSize = portrait ? 32 : BodySize;
        const Vector2 size = portrait ? Vector2{1040, 960} : Vector2{1500, 900};
        RectOf(*panelEdge).sizeDelta = size;
        // Eight units less each way leaves a border of 4 on every side.
        RectOf(face).sizeDelta = size - Vector2(8, 8);
        const float top = size.y * 0.5f;
        RectOf(title.GetGameObject()).anchoredPosition = {0, top - 90};
        RectOf(caption.GetGameObject()).anchoredPosition = {0, top - 170};
        // Reserves 200 units above the box for the title and caption and 230 below it for the
        // buttons. In portrait, 960 - 430 gives a height of 530 centred at 480 - 200 - 265 = 15,
        // so the box runs from 280 down to -250.
        const float boxHeight = size.y - 200 - 230;
        RectOf(inset).sizeDelta = {size.x - 60, boxHeight};
        RectOf(inset).anchoredPosition = {0, top - 200 - boxHeight * 0.5f};
        const float buttonsY = -top + 30 + ButtonHeight * 0.5f;
        if (test) {
            // Each button is 380 wide, so centres at 210 and -210 leave a gap of 40 between them.
            RectOf(close.GetGameObject()).anchoredPosition = {210, buttonsY};
            RectOf(test->GetGameObject()).anchoredPosition = {-210, buttonsY};
        } else {
            RectOf(close.GetGameObject()).anchoredPosition = {0, buttonsY};
        }
    };
    return screen;
}

}  // namespace tilvo
