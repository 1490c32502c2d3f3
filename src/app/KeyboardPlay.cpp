#include "app/KeyboardPlay.h"

#include "app/CompositionContext.h"
#include "app/ClickBinding.h"
#include "app/InterfaceStyle.h"
#include "board/GestureTouch.h"
#include "board/PieceFocus.h"
#include "camera/GesturePanOrbit.h"
#include "camera/MovementControl.h"
#include "engine/render/Camera.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/RectTransform.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiImage.h"
#include "game/GameManager.h"
#include "model/GameState.h"
#include "ui/BaseScreen.h"
#include "ui/DialogManager.h"
#include "ui/FocusNavigator.h"
#include "ui/FocusRing.h"
#include "ui/ScreenManager.h"

#include <map>
#include <string>

namespace tilvo {

using namespace engine;

namespace {
// The buttons of a screen by the game manager handler they are wired to, and by name.
Button* Wired(const GameObject& root, const std::string& handler) {
    std::vector<ClickBinding*> bindings;
    root.GetComponentsInChildren(bindings, true);
    for (const ClickBinding* binding : bindings)
        if (binding->handler == handler) return binding->GetGameObject().GetComponent<Button>();
    return nullptr;
}

Button* Named(const GameObject& root, const std::string& name) {
    std::vector<Button*> buttons;
    root.GetComponentsInChildren(buttons, true);
    for (Button* button : buttons)
        if (button->GetGameObject().Name() == name) return button;
    return nullptr;
}

bool FreeFlight(const Handle<MovementControl>& control) {
    const MovementControl* flight = control.Get();
    return flight && flight->IsActiveAndEnabled() && !flight->paused;
}

bool DialogOpen(const ScreenManager& screens) {
    const DialogManager* dialogs = screens.dialogManager;
    if (!dialogs || !dialogs->canvas) return false;
    const GameObject& canvas = dialogs->canvas->GetGameObject();
    for (std::size_t i = 0; i < canvas.ChildCount(); ++i)
        if (canvas.Child(i).ActiveInHierarchy() && !canvas.Child(i).IsDestroyed()) return true;
    return false;
}
}  // namespace

KeyboardPlay ComposeKeyboardPlay(const CompositionContext& context) {
    Scene& scene = context.scene;
    const GameScene& game = context.game;
    KeyboardPlay out;
    if (!game.screenManager || !game.gameManager) return out;
    ScreenManager& screens = *game.screenManager;
    const auto screensHandle = screens.GetHandleAs<ScreenManager>();
    const auto managerHandle = game.gameManager->GetHandleAs<GameManager>();
    // Found once: asked every frame, a search of the whole scene cost more than the frame's game logic.
    const MovementControl* flightControl = scene.FindObjectOfType<MovementControl>(true);
    const Handle<MovementControl> flight = flightControl ? flightControl->GetHandleAs<MovementControl>() : Handle<MovementControl>();

    // Where each screen's focus starts and what back presses, by the handlers its buttons call.
    struct Actions {
        const char* main;
        const char* back;
    };
    const std::map<std::string, Actions> actions = {
        {"MainMenuScreen", {"OnClickMainMenuPlay", nullptr}},
        {"SelectionScreen2", {"OnClickSelectionUIStart", nullptr}},  // back: its own Back button
        {"GameOverScreen", {"PlayAgain", "CloseGameOver"}},
        {"LeaderboardScreen", {"OnClickLeaderboardClose", "OnClickLeaderboardClose"}},
        {"MyScoresScreen", {"CloseMyScores", "CloseMyScores"}},
        {"AboutScreen", {"OnClickAboutClose", "OnClickAboutClose"}},
        {"DebugScreen", {"OnClickDebugClose", "OnClickDebugClose"}}};
    for (BaseScreen* screen : scene.FindObjectsOfType<BaseScreen>(true)) {
        const auto it = actions.find(screen->ClassName());
        if (it == actions.end() || !screen->UIScreen) continue;
        if (!screen->MainAction && it->second.main) screen->MainAction = Wired(*screen->UIScreen, it->second.main);
        if (!screen->BackAction && it->second.back) screen->BackAction = Wired(*screen->UIScreen, it->second.back);
        if (!screen->BackAction && screen->ClassName() == "SelectionScreen2")
            screen->BackAction = Named(*screen->UIScreen, "Back");
    }

    // The ring: a canvas of its own over the screens and dialogs that takes no taps.
    GameObject& canvasObject = scene.CreateObject("FocusCanvas");
    auto& canvas = canvasObject.AddComponent<Canvas>();
    canvas.sortingOrder = 25;  // over the dialogs (20), under the developer panel (30)
    canvas.referenceShortSide = style::ReferenceShortSide;
    // A rounded outline drawn for the shape it marks.
    GameObject& ringObject = scene.CreateObject("FocusRing", &canvasObject.GetTransform());
    auto& ring = ringObject.AddComponent<RectTransform>();
    ringObject.AddComponent<UiImage>().raycastTarget = false;
    ringObject.AddComponent<FocusRing>();
    ringObject.SetActive(false);

    auto& navigator = canvasObject.AddComponent<FocusNavigator>();
    navigator.screens = &screens;
    navigator.Ring = &ring;
    navigator.Suspended = [flight] { return FreeFlight(flight); };
    // Back with nothing over the game: the pause menu, as the pause button opens it.
    navigator.BackWithoutScreen = [managerHandle] {
        GameManager* manager = managerHandle.Get();
        if (manager && GameState::Current().State == GameState::GameStates::Running && manager->GetBoardInteraction().Board())
            manager->OnClickOptions();
    };
    out.navigator = &navigator;

    // The board: only while nothing is over the game and the developer's keys are not in use.
    auto boardHasKeys = [screensHandle, managerHandle, flight] {
        const ScreenManager* s = screensHandle.Get();
        const GameManager* m = managerHandle.Get();
        if (!s || !m || s->Top() || DialogOpen(*s) || FreeFlight(flight)) return false;
        return GameState::Current().State == GameState::GameStates::Running;
    };
    if (game.gestureTouch) {
        auto& pieces = game.gestureTouch->GetGameObject().AddComponent<PieceFocus>();
        pieces.OnPieceSelected = game.gestureTouch->OnPieceSelected;
        pieces.ViewCamera = game.camera;
        pieces.Board = [managerHandle]() -> GameObject* {
            GameManager* manager = managerHandle.Get();
            return manager ? manager->GetBoardInteraction().Board() : nullptr;
        };
        pieces.Suspended = [boardHasKeys] { return !boardHasKeys(); };
        out.pieces = &pieces;
    }
    if (game.orbit) {
        // The cheats' S (force save) is one of the orbit keys: while cheats are on, they have it.
        game.orbit->KeysSuspended = [boardHasKeys, managerHandle] {
            const GameManager* m = managerHandle.Get();
            return !boardHasKeys() || (m && m->enableCheats);
        };
    }
    return out;
}

}  // namespace tilvo
