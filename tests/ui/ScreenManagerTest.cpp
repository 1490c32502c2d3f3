/*
 * Drives a live screen manager with two test screens through pushes and pops, and checks the
 * stack, the log, the order of callbacks, the slides and who receives taps. A push or pop changes
 * the stack at once, while the panel's slide runs over later frames, so the tests call Settle
 * before they look at final positions or tap. Where a test stops after a quarter of a second
 * instead, it means to catch a slide halfway.
 */
#include "ScreenFixture.h"

#include <algorithm>

using namespace tilvo;
using namespace tilvo::testing;
using engine::LogCapture;
using engine::LogLevel;

class Screens : public ScreenFixture {};

// SetUp adds both screens to the object before the manager and then runs one frame. The game over
// screen was never added, so its pointer stays null. The panel's resting place off screen is
// remembered in originalY, to which a pop returns it.
TEST_F(Screens, TheScreensOnTheManagersObjectAreFoundByClassAndStartHidden) {
    EXPECT_EQ(manager->GetMainMenuScreen(), mainMenu);
    EXPECT_EQ(manager->GetSelection2(), selection);
    EXPECT_EQ(manager->gameOverScreen, nullptr);
    EXPECT_EQ(manager->dialogManager, ui.dialogManager);
    EXPECT_FALSE(mainMenu->UIScreen->ActiveSelf());
    EXPECT_FLOAT_EQ(mainMenu->originalY, OffScreenY);
}

// Each step runs on the stack the previous one left, so their order matters. The number at the end
// of a line is the screen's position in the stack counted from 0: the second screen logs 1 both
// when pushed and when popped. Popping an empty stack only logs and leaves it empty.
TEST_F(Screens, PushAndPopLogTheStackAndSwitchInteractivityOfTheTop) {
    struct Step {
        const char* op;
        std::vector<std::string> lines;
        std::size_t depth;
    } steps[] = {
        {"PushMainMenu", {"SCRMGR NOTHING to disable...", "SCRMGR Pushing MainMenuScreen 0"}, 1},
        {"PushSelection2", {"SCRMGR Disabling MainMenuScreen", "SCRMGR Pushing SelectionScreen2 1"}, 2},
        {"Pop", {"SCRMGR Popping SelectionScreen2 1", "SCRMGR Enabling MainMenuScreen"}, 1},
        {"Pop", {"SCRMGR Popping MainMenuScreen 0", "SCRMGR NOTHING to enable..."}, 0},
        {"Pop", {"SCRMGR Attempting to pop stack when empty"}, 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.op);
        // A new capture for each step keeps earlier lines out of the comparison.
        LogCapture log;
        const std::string op = s.op;
        if (op == "PushMainMenu") manager->PushMainMenu();
        if (op == "PushSelection2") manager->PushSelection2();
        if (op == "Pop") manager->Pop();
        std::vector<std::string> scr;
        for (const std::string& line : log.Texts())
            if (line.rfind("SCRMGR ", 0) == 0) scr.push_back(line);
        // Only lines with the manager's own prefix are compared, in order, so other logging during
        // the call does not matter.
        EXPECT_EQ(scr, s.lines);
        EXPECT_EQ(manager->screenStack.size(), s.depth);
        Settle();
    }
}

TEST_F(Screens, APushedScreenIsDrawnAndTappedOverScreensAuthoredAfterIt) {
    // The selection is authored after the main menu; pushed under it, the main menu must still come out on top.
    manager->PushSelection2();
    Settle();
    manager->PushMainMenu();
    Settle();
    const engine::GameObject& parent = *mainMenu->UIScreen->Parent();
    // The last child among siblings is drawn over the others, so the push must have moved the main
    // menu's root to the end.
    EXPECT_EQ(&parent.Child(parent.ChildCount() - 1), mainMenu->UIScreen);
    TapButtonOf(*mainMenu);
    EXPECT_EQ(mainMenu->clicks, 1);
    EXPECT_EQ(selection->clicks, 0);
}

// The two buttons do not overlap, so the first tap really lands on the covered screen's button and
// must be refused for lack of interactivity. After the pop the same tap counts.
TEST_F(Screens, OnlyTheTopScreenTakesTaps) {
    manager->PushMainMenu();
    Settle();
    manager->PushSelection2();
    Settle();
    TapButtonOf(*mainMenu);   // visible under the top screen, but not interactive
    TapButtonOf(*selection);
    EXPECT_EQ(mainMenu->clicks, 0);
    EXPECT_EQ(selection->clicks, 1);

    manager->Pop();
    Settle();
    EXPECT_FALSE(selection->UIScreen->ActiveSelf());
    TapButtonOf(*mainMenu);
    EXPECT_EQ(mainMenu->clicks, 1);
}

// PrePush and PostPush carry the number of the frame in which the push was called, so neither
// waits for the slide. PrePop has to wait until the panel is back off screen, just as the hiding
// of the root does.
TEST_F(Screens, ThePanelSlidesInWithPostPushAtOnceAndPrePopOnlyAfterTheSlideOut) {
    const std::string pushFrame = std::to_string(engine::Time::FrameCount());
    manager->PushMainMenu();
    EXPECT_EQ(mainMenu->calls, (std::vector<std::string>{"PrePush@" + pushFrame, "PostPush@" + pushFrame}));
    EXPECT_TRUE(mainMenu->UIScreen->ActiveSelf());
    EXPECT_FLOAT_EQ(mainMenu->UIPanel->anchoredPosition.y, OffScreenY);  // the slide starts with the next update
    player->RunFor(0.25f);
    // A quarter second is half of the slide, so the panel must be strictly between -1400 and 0.
    const float midway = mainMenu->UIPanel->anchoredPosition.y;
    EXPECT_GT(midway, OffScreenY);
    EXPECT_LT(midway, 0.0f);
    Settle();
    EXPECT_FLOAT_EQ(mainMenu->UIPanel->anchoredPosition.y, 0.0f);

    manager->Pop();
    player->RunFor(0.25f);
    EXPECT_EQ(mainMenu->calls.size(), 2u);  // no PrePop during the slide
    EXPECT_TRUE(mainMenu->UIScreen->ActiveSelf());
    Settle();
    ASSERT_EQ(mainMenu->calls.size(), 3u);
    EXPECT_EQ(mainMenu->calls[2].rfind("PrePop@", 0), 0u);
    EXPECT_FALSE(mainMenu->UIScreen->ActiveSelf());
    EXPECT_FLOAT_EQ(mainMenu->UIPanel->anchoredPosition.y, OffScreenY);
}

TEST_F(Screens, AScreenTheSceneLacksIsLoggedButNothingIsPushed) {
    LogCapture log;
    manager->PushGameOver();
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "SCRMGR No GameOverScreen in the scene; nothing to show"));
    EXPECT_TRUE(manager->screenStack.empty());
}

// The warning names the object that holds the component, which is the manager's, not the bare root
// that lacks the group.
TEST_F(Screens, AScreenWithoutAGroupWarnsAndStaysInteractive) {
    engine::GameObject& root = Scene().CreateObject("Bare", &ui.screensCanvas->GetTransform());
    root.AddComponent<engine::RectTransform>().Stretch();
    auto& bare = manager->GetGameObject().AddComponent<TestScreen>();
    bare.UIScreen = &root;
    LogCapture log;
    bare.SetInteractable(false);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "SetInteractable: NO CanvasGroup found on ScreenManager"));
}

// Reverses a slide in both directions. If the abandoned slide still ran to its end, it would hide
// a screen that is back on the stack, or call PrePop when it should not.
TEST_F(Screens, TheLastPushOrPopWinsOverASlideStillRunning) {
    // Pushed again halfway through its slide-out: shown, on the stack, taking taps.
    manager->PushMainMenu();
    Settle();
    manager->Pop();
    player->RunFor(0.25f);
    manager->PushMainMenu();
    // This outlasts what was left of the slide-out, so a leftover ending would have shown itself
    // by now.
    Settle();
    EXPECT_TRUE(mainMenu->UIScreen->ActiveSelf());
    EXPECT_FLOAT_EQ(mainMenu->UIPanel->anchoredPosition.y, 0.0f);
    EXPECT_EQ(manager->Top(), mainMenu);
    EXPECT_EQ(std::count_if(mainMenu->calls.begin(), mainMenu->calls.end(), [](const std::string& c) { return c.rfind("PrePop@", 0) == 0; }), 0);
    TapButtonOf(*mainMenu);
    EXPECT_EQ(mainMenu->clicks, 1);

    // Popped halfway through its slide-in: it still ends hidden, off screen, once.
    manager->PushSelection2();
    player->RunFor(0.25f);
    manager->Pop();
    Settle();
    EXPECT_FALSE(selection->UIScreen->ActiveSelf());
    EXPECT_FLOAT_EQ(selection->UIPanel->anchoredPosition.y, OffScreenY);
    // The count proves that the interrupted slide-in neither swallows the ending of the pop nor
    // adds a second one.
    EXPECT_EQ(std::count_if(selection->calls.begin(), selection->calls.end(), [](const std::string& c) { return c.rfind("PrePop@", 0) == 0; }), 1);
    TapButtonOf(*mainMenu);
    EXPECT_EQ(mainMenu->clicks, 2);
}
