/*
 * Keeps a stack of handles to screens and moves input along with its top. Push and Pop switch the
 * old top off, or the next one on, around the change of the stack, and Top() skips handles whose
 * screen is gone. Dialogs leave the stack alone: they switch the top off and wrap the caller's
 * callback, so that closing switches on whatever is top by then.
 */
#include "ui/ScreenManager.h"

#include "engine/core/Log.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/ui/CanvasGroup.h"
#include "ui/DialogManager.h"

namespace tilvo {

using engine::Log;

void ScreenManager::Awake() {
    const std::pair<BaseScreen**, const char*> fields[] = {
        {&mainMenuScreen, "MainMenuScreen"},       {&optionsScreen, "OptionsScreen"},
        {&selectionScreen2, "SelectionScreen2"},   {&gameOverScreen, "GameOverScreen"},
        {&leaderboardScreen, "LeaderboardScreen"}, {&myScoresScreen, "MyScoresScreen"},
        {&aboutScreen, "AboutScreen"},             {&debugScreen, "DebugScreen"}};
    for (const auto& component : GetGameObject().Components()) {
        auto* screen = dynamic_cast<BaseScreen*>(component.get());
        if (!screen) continue;
        // A field that is already set is kept, so an authored screen wins, and of two components
        // with the same class name the first does.
        for (const auto& [field, name] : fields)
            if (!*field && screen->ClassName() == name) *field = screen;
    }
    if (!dialogManager) dialogManager = GetScene().FindObjectOfType<DialogManager>(true);
}

// Walks down from the newest entry; a handle that yields null is passed over, so the next live
// screen below counts as top.
BaseScreen* ScreenManager::Top() const {
    for (auto it = screenStack.rbegin(); it != screenStack.rend(); ++it)
        if (BaseScreen* screen = it->Get()) return screen;
    return nullptr;
}

void ScreenManager::PushScreen(BaseScreen* screen, const char* className) {
    if (!screen) {
        Log::WarningText(std::string("SCRMGR No ") + className + " in the scene; nothing to show");
        return;
    }
    Push(*screen);
}

void ScreenManager::PushMainMenu() {
    PushScreen(mainMenuScreen, "MainMenuScreen");
}

void ScreenManager::PushSelection2() {
    PushScreen(selectionScreen2, "SelectionScreen2");
}

void ScreenManager::PushGameOver() {
    PushScreen(gameOverScreen, "GameOverScreen");
}

void ScreenManager::PushOptions(bool ingame) {
    // Set before the push, so the screen has its mode when its Push() runs; a missing screen still
    // reaches the warning in PushScreen.
    if (optionsScreen) optionsScreen->SetInGame(ingame);
    PushScreen(optionsScreen, "OptionsScreen");
}

void ScreenManager::PushLeaderboard() {
    PushScreen(leaderboardScreen, "LeaderboardScreen");
}

void ScreenManager::PushMyScores() {
    PushScreen(myScoresScreen, "MyScoresScreen");
}

void ScreenManager::PushAbout() {
    PushScreen(aboutScreen, "AboutScreen");
}

void ScreenManager::PushDebug() {
    PushScreen(debugScreen, "DebugScreen");
}

void ScreenManager::Push(BaseScreen& screen) {
    // Must come before push_back: afterwards Top() would be the new screen, and the old one would
    // keep its input.
    DisableTop();
    // The number is the screen's index from 0: with no expired entries, a third screen logs 2 here
    // and 2 again in Pop, which logs after removing it.
    Log::Info("SCRMGR Pushing {0} {1}", screen.ClassName(), static_cast<int>(screenStack.size()));
    screenStack.push_back(screen.GetHandleAs<BaseScreen>());
    // The newest screen is drawn, and takes taps, over every screen authored after it.
    if (screen.UIScreen) screen.UIScreen->GetTransform().SetAsLastSibling();
    // The top takes input, also a screen that was popped while a dialog blocked it (quitting a
    // game from the pause menu): it would otherwise come back dead the next time.
    if (auto* group = screen.UIScreen ? screen.UIScreen->GetComponent<engine::CanvasGroup>() : nullptr) group->interactable = true;
    screen.Push();
}

void ScreenManager::Pop() {
    // Expired handles go first, so that back().Get() below gives a live screen and a stack of
    // nothing but dead entries counts as empty.
    std::erase_if(screenStack, [](const engine::Handle<BaseScreen>& h) { return !h; });
    if (screenStack.empty()) {
        Log::ErrorText("SCRMGR Attempting to pop stack when empty");
        return;
    }
    BaseScreen* screen = screenStack.back().Get();
    screenStack.pop_back();
    Log::Info("SCRMGR Popping {0} {1}", screen->ClassName(), static_cast<int>(screenStack.size()));
    // A screen sliding out takes no more taps or keys: only the top acts.
    if (auto* group = screen->UIScreen ? screen->UIScreen->GetComponent<engine::CanvasGroup>() : nullptr) group->interactable = false;
    screen->Pop();
    // The popped screen is off the stack by now, so this gives input to the one below it.
    EnableTop();
}

void ScreenManager::DisableTop() {
    BaseScreen* top = Top();
    if (!top) {
        Log::InfoText("SCRMGR NOTHING to disable...");
        return;
    }
    Log::InfoText("SCRMGR Disabling " + top->ClassName());
    top->SetInteractable(false);
}

void ScreenManager::EnableTop() {
    BaseScreen* top = Top();
    if (!top) {
        Log::InfoText("SCRMGR NOTHING to enable...");
        return;
    }
    Log::InfoText("SCRMGR Enabling " + top->ClassName());
    top->SetInteractable(true);
}

void ScreenManager::PushMessageBox(const std::string& title, const std::string& message, DialogData::OnClose cb) {
    // Without a dialog no close ever comes to give the top screen back: leave it usable.
    if (!dialogManager) {
        Log::ErrorText("SCRMGR No DialogManager in the scene; the message box is not shown");
        return;
    }
    DisableTop();
    // The callback holds a handle instead of `this`, so a manager that is gone by the time the
    // dialog closes is simply skipped.
    const auto self = GetHandleAs<ScreenManager>();
    dialogManager->MessageBox(title, message, [self, cb = std::move(cb)](int button) {
        // cb goes first: if it pushes or pops a screen, EnableTop() then acts on the new top.
        if (cb) cb(button);
        if (ScreenManager* manager = self.Get()) manager->EnableTop();
    });
}

void ScreenManager::PushYesNoDialog(const std::string& title, const std::string& message, DialogData::OnClose cb) {
    if (!dialogManager) {
        Log::ErrorText("SCRMGR No DialogManager in the scene; the yes/no dialog is not shown");
        return;
    }
    DisableTop();
    const auto self = GetHandleAs<ScreenManager>();
    // Same order as in PushMessageBox; the button number reaches cb unchanged.
    dialogManager->YesNoDialog(title, message, [self, cb = std::move(cb)](int button) {
        if (cb) cb(button);
        if (ScreenManager* manager = self.Get()) manager->EnableTop();
    });
}

}  // namespace tilvo
