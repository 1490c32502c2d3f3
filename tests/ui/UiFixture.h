// A headless scene with the engine runtime and one interface canvas, with taps and drags
// injected as a finger at widgets' screen positions.
#pragma once

#include "engine/core/Screen.h"
#include "engine/gfx/GraphicRaycaster.h"
#include "engine/input/Input.h"
#include "engine/runtime/EngineRuntime.h"
#include "engine/scene/HeadlessPlayer.h"
#include "engine/scene/RectTransform.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/InterfaceRect.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace tilvo::testing {

// Finger input for any fixture that has a player and a runtime.
struct Finger {
    engine::HeadlessPlayer& player;
    engine::EngineRuntime& runtime;

    void Down(engine::Vector2 p) { Inject(engine::TouchPhase::Began, p); }
    void Move(engine::Vector2 p) { Inject(engine::TouchPhase::Moved, p); }
    void Up(engine::Vector2 p) { Inject(engine::TouchPhase::Ended, p); }
    void Tap(engine::Vector2 p) {
        Down(p);
        Up(p);
    }
    // Down at `from`, `steps` moves to `to`, up there.
    void Drag(engine::Vector2 from, engine::Vector2 to, int steps = 8) {
        Down(from);
        for (int i = 1; i <= steps; ++i) Move(from + (to - from) * (static_cast<float>(i) / static_cast<float>(steps)));
        Up(to);
    }

private:
    void Inject(engine::TouchPhase phase, engine::Vector2 p) {
        runtime.GetInput().InjectTouch(0, phase, p);
        player.Step();
    }
};

inline engine::Rect ScreenRectOf(const engine::GameObject& object) {
    return engine::InterfaceRect::Of(*object.GetComponent<engine::RectTransform>()).screen;
}
inline engine::Vector2 CentreOf(const engine::GameObject& object) { return ScreenRectOf(object).Center(); }
template <class C>
engine::Vector2 CentreOf(const C& component) {
    return CentreOf(component.GetGameObject());
}

class UiFixture : public ::testing::Test {
protected:
    static constexpr float Step = 1.0f / 60.0f;

    void SetUp() override {
        engine::Screen::Set(1280, 720, 96);  // the canvas scale factor is then 0.6: rects are not plain units
        player = std::make_unique<engine::HeadlessPlayer>(Step);
        runtime = std::make_unique<engine::EngineRuntime>(player->GetScene(), engine::EngineRuntimeOptions{.Network = false});
        engine::GameObject& canvasObject = Scene().CreateObject("Canvas");
        canvasObject.AddComponent<engine::Canvas>();
        canvasObject.AddComponent<engine::GraphicRaycaster>();
        canvas = &canvasObject.GetTransform();
    }

    void TearDown() override {
        player->Quit();
        runtime.reset();
        player.reset();
    }

    engine::Scene& Scene() { return player->GetScene(); }
    Finger Touch() { return Finger{*player, *runtime}; }

    std::unique_ptr<engine::HeadlessPlayer> player;
    std::unique_ptr<engine::EngineRuntime> runtime;
    engine::Transform* canvas = nullptr;
};

}  // namespace tilvo::testing
