// The composed game scene with the platform's performance overlay in place, a recording
// analytics service and a phone-sized screen, for driving the options screen with a finger.
#pragma once

#include "PlayFixture.h"

#include "analytics/AnalyticsService.h"
#include "engine/core/Screen.h"
#include "engine/core/Services.h"
#include "engine/platform/PerformanceOverlay.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/InterfaceRect.h"
#include "persistence/SerializationManager.h"
#include "screens/OptionsScreen.h"
#include "ui/ScreenManager.h"

#include <functional>
#include <string>
#include <vector>

namespace tilvo::testing {

// Keeps custom events in the order they arrive and drops standard ones, so a test that counts
// `events` counts custom events alone.
class RecordingAnalytics : public AnalyticsService {
public:
    struct Event {
        std::string name;
        AnalyticsValues values;
    };
    void StandardEvent(Standard, const AnalyticsValues&) override {}
    void CustomEvent(const std::string& name, const AnalyticsValues& values) override { events.push_back({name, values}); }
    std::vector<Event> events;
};

class OptionsFixture : public PlayFixture {
protected:
    // The screen, the analytics service and the overlay are put in place first and `seed` runs
    // last, editing the loaded settings in place. An empty `seed` is skipped.
    void BeforeComposition() override {
        engine::Screen::Set(width, height, 160);
        engine::Screen::SetSafeAreaInsets(insets);
        engine::Services::Set<AnalyticsService>(&analytics);
        overlay = &player->GetScene().CreateObject("PerformanceOverlay").AddComponent<engine::PerformanceOverlay>();
        if (seed) seed(Settings());
    }
    // The service is unregistered because `analytics` is a member and dies with the fixture. The
    // screen is static state shared by the whole process, so its size and insets are put back for
    // whichever test runs next.
    void TearDown() override {
        PlayFixture::TearDown();
        engine::Services::Clear<AnalyticsService>(&analytics);
        engine::Screen::Set(1280, 720, 96);
        engine::Screen::SetSafeAreaInsets({});
    }

    OptionsScreen& Options() { return *dynamic_cast<OptionsScreen*>(game.screenManager->optionsScreen); }
    // A reference to the live settings: a write through it changes what the game itself reads. Use
    // Saved() to see what reached the disk.
    SettingsData& Settings() { return *SaveManager::Current().GetLocalData().Settings; }
    // The settings as the local save file holds them.
    SettingsData Saved() {
        // Reads the file through a new SerializationManager rather than the live data. A record of
        // another type, or one without settings, gives default settings, so compare against values
        // that differ from the defaults.
        SaveRecord record = SerializationManager().Load(SaveManager::Current().GetSavePath("tilvo.local"));
        auto* local = std::get_if<std::unique_ptr<LocalData>>(&record);
        return local && *local && (*local)->Settings ? *(*local)->Settings : SettingsData{};
    }
    std::string Top() const {
        BaseScreen* top = game.screenManager->Top();
        return top ? top->ClassName() : "";
    }
    bool OnStack(const BaseScreen& screen) const {
        for (const auto& entry : game.screenManager->screenStack)
            if (entry.Get() == &screen) return true;
        return false;
    }

    // The first object of that name under `root`, hidden ones included.
    static engine::GameObject* Named(engine::GameObject& root, const std::string& name) {
        // Depth first, the parent before its children, so with duplicate names the earliest in
        // child order wins. Null when nothing matches.
        if (root.Name() == name) return &root;
        for (std::size_t i = 0; i < root.ChildCount(); ++i)
            if (engine::GameObject* found = Named(root.Child(i), name)) return found;
        return nullptr;
    }
    engine::GameObject& InOptions(const std::string& name) {
        engine::GameObject* found = Named(*Options().UIScreen, name);
        EXPECT_NE(found, nullptr) << name;
        return *found;
    }
    engine::GameObject* InScene(const std::string& name) {
        for (std::size_t i = 0; i < player->GetScene().RootCount(); ++i)
            if (engine::GameObject* found = Named(player->GetScene().Root(i), name)) return found;
        return nullptr;
    }

    static engine::Rect ScreenRect(const engine::GameObject& o) {
        return engine::InterfaceRect::Of(*o.GetComponent<engine::RectTransform>()).screen;
    }
    // A finger down and up at a point of `o`: (0, 0) its bottom left, (1, 1) its top right.
    void Tap(const engine::GameObject& o, engine::Vector2 at = {0.5f, 0.5f}) {
        // The rectangle is measured once, before the press, so down and up land on the same pixel
        // even if the control moves in between. With Min (100, 200) and Size (80, 40), the default
        // point is (140, 220).
        const engine::Rect r = ScreenRect(o);
        const engine::Vector2 p = r.Min + r.Size * at;
        // Each phase gets a frame of its own, so a tap costs two frames of game time.
        runtime->GetInput().InjectTouch(0, engine::TouchPhase::Began, p);
        player->Step();
        runtime->GetInput().InjectTouch(0, engine::TouchPhase::Ended, p);
        player->Step();
    }
    void Settle() { player->RunFor(0.6f); }  // slides take 0.5 s

    // The assertion ends only this helper on failure, not the test that called it.
    void StartPlaying() {
        Manager().StartGame();
        player->RunFor(1.0f);
        ASSERT_EQ(State().State, GameState::GameStates::Running);
    }

    int width = 540, height = 960;  // the screen in pixels
    engine::ScreenInsets insets{};
    // Has to be assigned before composition, for example in a derived fixture's constructor.
    std::function<void(SettingsData&)> seed;  // changes to the loaded settings before composition
    RecordingAnalytics analytics;
    engine::PerformanceOverlay* overlay = nullptr;
};

}  // namespace tilvo::testing
