// The interface as the game composes it (canvases, dialog manager) with two test screens on the
// screen manager's object, each with a button at its own spot so that interactivity, not
// overlap, decides which one takes a tap.
#pragma once

#include "UiFixture.h"

#include "app/InterfaceStyle.h"
#include "app/InterfaceTemplates.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "ui/BaseScreen.h"
#include "ui/DialogManager.h"
#include "ui/ScreenManager.h"

#include <vector>

namespace tilvo::testing {

class TestScreen : public BaseScreen {
public:
    std::string name = "BaseScreen";
    std::vector<std::string> calls;  // "PrePush@<frame>", ...
    engine::Button* button = nullptr;
    int clicks = 0;

    std::string ClassName() const override { return name; }
    void PrePush() override { Note("PrePush"); }
    void PostPush() override { Note("PostPush"); }
    void PrePop() override { Note("PrePop"); }

private:
    void Note(const char* what) { calls.push_back(std::string(what) + "@" + std::to_string(engine::Time::FrameCount())); }
};

class ScreenFixture : public UiFixture {
protected:
    static constexpr float OffScreenY = -1400.0f;

    void SetUp() override {
        UiFixture::SetUp();
        engine::Scene& scene = Scene();
        scene.BeginConstruction();
        ui = ComposeInterface(scene);
        engine::GameObject& managerObject = scene.CreateObject("ScreenManager");
        mainMenu = &AddScreen(managerObject, "MainMenuScreen", -400);
        selection = &AddScreen(managerObject, "SelectionScreen2", 400);
        manager = &managerObject.AddComponent<ScreenManager>();
        scene.EndConstruction();
        player->Step();
    }

    TestScreen& AddScreen(engine::GameObject& managerObject, const std::string& name, float buttonX) {
        engine::Scene& scene = Scene();
        engine::GameObject& root = scene.CreateObject(name + "UI", &ui.screensCanvas->GetTransform());
        root.AddComponent<engine::RectTransform>().Stretch();
        root.AddComponent<engine::CanvasGroup>();
        engine::GameObject& panel = scene.CreateObject("Panel", &root.GetTransform());
        auto& panelRect = panel.AddComponent<engine::RectTransform>();
        panelRect.Stretch();
        panelRect.anchoredPosition = {0, OffScreenY};
        auto& screen = managerObject.AddComponent<TestScreen>();
        screen.name = name;
        screen.UIScreen = &root;
        screen.UIPanel = &panelRect;
        screen.button = &style::MakeButton(scene, panel.GetTransform(), "Button", name, {0.3f, 0.5f, 0.9f, 1}, {buttonX, 0}, {300, 120});
        screen.button->onClick.AddListener([&screen] { ++screen.clicks; });
        return screen;
    }

    // Taps the screen's button where it rests once its panel has slid in.
    void TapButtonOf(TestScreen& screen) { Touch().Tap(CentreOf(*screen.button)); }
    void Settle() { player->RunFor(0.7f); }  // slides and zooms take 0.5 s

    InterfaceScene ui;
    ScreenManager* manager = nullptr;
    TestScreen* mainMenu = nullptr;
    TestScreen* selection = nullptr;
};

}  // namespace tilvo::testing
