// The stack of full-screen menus. Only the top screen takes input: pushing a screen (or opening
// a dialog) makes the one below non-interactive, popping (or the dialog's close) gives it back;
// a popped screen takes nothing while it slides out. Buttons need no check of their own.
// The screens are components on the manager's own object, found by their class names at
// Awake; an operation for a screen the scene lacks logs a warning and shows nothing.
#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/Handle.h"
#include "ui/BaseScreen.h"
#include "ui/DialogData.h"

#include <string>
#include <vector>

namespace tilvo {

class DialogManager;

class ScreenManager : public engine::Component {
public:
    // Filled at Awake from the screens on this object (by ClassName()) unless authored.
    BaseScreen* mainMenuScreen = nullptr;     // MainMenuScreen
    BaseScreen* optionsScreen = nullptr;      // OptionsScreen
    BaseScreen* selectionScreen2 = nullptr;   // SelectionScreen2
    BaseScreen* gameOverScreen = nullptr;     // GameOverScreen
    BaseScreen* leaderboardScreen = nullptr;  // LeaderboardScreen
    BaseScreen* myScoresScreen = nullptr;     // MyScoresScreen
    BaseScreen* aboutScreen = nullptr;        // AboutScreen
    BaseScreen* debugScreen = nullptr;        // DebugScreen
    DialogManager* dialogManager = nullptr;   // found in the scene
    std::vector<engine::Handle<BaseScreen>> screenStack;  // last = top

    void PushMainMenu();
    void PushSelection2();
    void PushGameOver();
    void PushOptions(bool ingame);
    void PushLeaderboard();
    void PushMyScores();
    void PushAbout();
    void PushDebug();
    void Pop();
    // Dialogs over the top screen, which is blocked until `cb` (may be empty) has run. Without a
    // dialog manager: an error line, the top stays usable and `cb` is never called.
    void PushMessageBox(const std::string& title, const std::string& message, DialogData::OnClose cb);
    void PushYesNoDialog(const std::string& title, const std::string& message, DialogData::OnClose cb);

    BaseScreen* GetMainMenuScreen() const { return mainMenuScreen; }
    BaseScreen* GetSelection2() const { return selectionScreen2; }
    BaseScreen* Top() const;  // null when the stack is empty

protected:
    void Awake() override;

private:
    void PushScreen(BaseScreen* screen, const char* className);
    void Push(BaseScreen& screen);
    void DisableTop();
    void EnableTop();
};

}  // namespace tilvo
