/*
 * Opens message boxes and yes/no dialogs through the screen manager, taps their buttons and checks
 * both the log and the answers that come back. A dialog disables the top screen when it opens,
 * reports the chosen button once its zoom-out has finished, and then enables that screen again.
 * Settle lets the animations run out, so the checks before and after it tell what happens at once
 * from what has to wait. The last tests remove something the dialogs rely on, and there no answer
 * may arrive.
 */
#include "ScreenFixture.h"

#include "engine/scene/Scene.h"
#include "engine/ui/TextLabel.h"

using namespace tilvo;
using namespace tilvo::testing;
using engine::LogCapture;
using engine::LogLevel;

class Dialogs : public ScreenFixture {
protected:
    // The button at `path` of the dialog that is open now.
    engine::GameObject& OpenDialogPart(const std::string& path) {
        engine::Transform& canvas = ui.dialogCanvas->GetTransform();
        // Walks from the last child to the first. The test comes before the decrement, so the
        // unsigned index stops after 0 and does not wrap round, and a canvas without children
        // skips the loop.
        for (std::size_t i = canvas.GetGameObject().ChildCount(); i-- > 0;) {
            engine::GameObject& dialog = canvas.GetGameObject().Child(i);
            // Inactive dialogs are passed over, since they may hold a part at the same path.
            if (!dialog.ActiveSelf()) continue;
            if (engine::GameObject* part = dialog.Find(path)) return *part;
        }
        ADD_FAILURE() << "no open dialog with " << path;
        // The function must return a reference, so after recording the failure it hands back the
        // canvas object and the test can carry on.
        return canvas.GetGameObject();
    }
};

TEST_F(Dialogs, TheCallbackGetsTheButtonOnlyAfterTheZoomOutAndTheTopScreenIsBlockedMeanwhile) {
    struct Case {
        const char* name;
        bool yesNo;
        const char* button;
        int reported;
        const char* log;
    } cases[] = {
        {"message box OK", false, "DialogPanel/Footer/Button - OK", 0, "DM MessageBox Button0"},
        {"yes", true, "DialogPanel/Footer/Buttons/Button - Yes", 0, "DM YesNoBox Button0"},
        {"no", true, "DialogPanel/Footer/Buttons/Button - No", 1, "DM YesNoBox Button1"},
    };
    manager->PushMainMenu();
    Settle();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        std::vector<int> reported;
        auto cb = [&](int button) { reported.push_back(button); };
        if (c.yesNo) {
            manager->PushYesNoDialog("Alert", "Are you sure you want\nto abandon your progress\nand start over?", cb);
        } else {
            manager->PushMessageBox("Info", "More themes will be available soon!", cb);
        }
        // Checked before Settle, because the screen has to be blocked from the moment of the push
        // and not only once the dialog has zoomed in.
        EXPECT_TRUE(log.Contains("SCRMGR Disabling MainMenuScreen"));
        Settle();
        EXPECT_EQ(OpenDialogPart("DialogPanel/Header/Title").GetComponent<engine::TextLabel>()->Text(), c.yesNo ? "Alert" : "Info");
        TapButtonOf(*mainMenu);
        EXPECT_EQ(mainMenu->clicks, 0);  // blocked under the dialog

        Touch().Tap(CentreOf(OpenDialogPart(c.button)));
        EXPECT_TRUE(log.Contains(c.log));
        // The press is logged at once, but the callback must wait.
        EXPECT_TRUE(reported.empty());  // the zoom-out is still running
        Touch().Tap(CentreOf(OpenDialogPart(c.button)));  // a second press while it closes changes nothing
        Settle();
        EXPECT_EQ(reported, (std::vector<int>{c.reported}));
        // Two presses were made and one was accepted, so the second was ignored while the dialog
        // was closing.
        EXPECT_EQ(log.Count(c.log), 1);
        EXPECT_TRUE(log.Contains("SCRMGR Enabling MainMenuScreen"));
        TapButtonOf(*mainMenu);
        EXPECT_EQ(mainMenu->clicks, 1);
        // The mock screen is shared by all the cases, and the next one expects to begin from zero
        // clicks.
        mainMenu->clicks = 0;
        EXPECT_EQ(manager->screenStack.size(), 1u);  // dialogs are no stack entries
    }
}

// With no screen pushed there is nothing to block or release, which is logged as a plain notice
// and not as an error. Closing the box with a null callback must not cause an error either.
TEST_F(Dialogs, WithAnEmptyStackNothingIsDisabledOrEnabledAndANullCallbackIsFine) {
    LogCapture log;
    manager->PushMessageBox("My Scores", "You can check your best scores for each theme\nonce you play some games.", nullptr);
    Settle();
    EXPECT_EQ(OpenDialogPart("DialogPanel/Body/Message").GetComponent<engine::TextLabel>()->Text(),
              "You can check your best scores for each theme\nonce you play some games.");
    Touch().Tap(CentreOf(OpenDialogPart("DialogPanel/Footer/Button - OK")));
    Settle();
    EXPECT_TRUE(log.Contains("SCRMGR NOTHING to disable..."));
    EXPECT_TRUE(log.Contains("SCRMGR NOTHING to enable..."));
    for (const auto& line : log.Lines()) EXPECT_NE(line.Level, LogLevel::Error) << line.Text;
}

TEST_F(Dialogs, ATemplateWithoutItsPanelIsNeverShownAndNeverCallsBack) {
    // Builds the normal message box and then renames its panel, so that the lookup by name fails.
    // The return type has to be spelled out, because a lambda would otherwise deduce a GameObject
    // by value instead of a reference.
    ui.dialogManager->MsgboxTemplate = [](engine::Scene& scene, engine::Transform* parent) -> engine::GameObject& {
        engine::GameObject& root = MessageBoxTemplate(scene, parent);
        root.Find("DialogPanel")->SetName("Panel");
        return root;
    };
    LogCapture log;
    bool called = false;
    ui.dialogManager->MessageBox("Info", "x", [&](int) { called = true; });
    Settle();
    EXPECT_TRUE(log.Contains(LogLevel::Error, "DIALOGMGR Unable to find DialogPanel in MessageBox"));
    EXPECT_FALSE(called);
}

TEST_F(Dialogs, WithoutADialogManagerTheTopScreenStaysUsableAndNoAnswerIsMadeUp) {
    manager->PushMainMenu();
    Settle();
    // Taken away after the main menu has settled, so there is a working top screen that a failed
    // dialog could wrongly leave blocked.
    manager->dialogManager = nullptr;
    struct Case {
        bool yesNo;
        const char* error;
    } cases[] = {
        {false, "SCRMGR No DialogManager in the scene; the message box is not shown"},
        {true, "SCRMGR No DialogManager in the scene; the yes/no dialog is not shown"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        LogCapture log;
        bool answered = false;
        auto cb = [&](int) { answered = true; };
        if (c.yesNo) {
            manager->PushYesNoDialog("Alert", "Are you sure you want\nto abandon your progress\nand start over?", cb);
        } else {
            manager->PushMessageBox("Info", "More themes will be available soon!", cb);
        }
        EXPECT_TRUE(log.Contains(LogLevel::Error, c.error));
        // The missing manager must be noticed before the screen is disabled, as no dialog would
        // ever close and enable it again.
        EXPECT_FALSE(log.Contains("SCRMGR Disabling MainMenuScreen"));
        Settle();
        // Neither button may be assumed on the user's behalf: a made-up 0 would mean Yes to
        // abandoning the game.
        EXPECT_FALSE(answered);
        mainMenu->clicks = 0;
        TapButtonOf(*mainMenu);
        EXPECT_EQ(mainMenu->clicks, 1);
    }
}
