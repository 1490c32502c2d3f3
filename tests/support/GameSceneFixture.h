// The game as a player starts it, for the tests that talk to a backend: the composed game scene
// with the engine runtime (network on), over the saves of a data folder of its own. Each "run" is
// one start of the app; the backend is the fixture's to give (BackendUrl).
#pragma once

#include "app/GameComposition.h"
#include "engine/core/Log.h"
#include "engine/runtime/EngineRuntime.h"
#include "engine/scene/HeadlessPlayer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tilvo::testing {

// A theme the server knows too, with pictures enough for the 2x2 board.
std::shared_ptr<ThemeSO> FoodTheme();

class GameSceneFixture : public ::testing::Test {
protected:
    void SetUp() override;     // the data folder, empty, and a save manager reading it
    void TearDown() override;  // ends the run, removes the data folder

    // One start of the app, up to the main menu with every request of the start-up answered.
    void StartRun();
    // The app closed: the scene, the runtime and the game's singletons gone, the saves on disk.
    void EndRun();
    // Frames until `done` holds and no request is in flight; the limit only keeps a broken test from hanging.
    void Settle(const std::function<bool()>& done = [] { return true; });

    virtual std::string BackendUrl() const = 0;
    // At each start, before the scene is composed: the runtime's options (by default a configuration
    // fetch that fails, so the built-in settings stay) and whatever the backend needs first.
    virtual void BeforeRun(engine::EngineRuntimeOptions&) {}
    // After each settle and before a run ends: where a fixture notes what it checks at the end.
    virtual void Observe() {}
    // The themes each start composes the scene with, made anew for every run.
    virtual std::vector<std::shared_ptr<ThemeSO>> Themes() const { return {FoodTheme()}; }

    engine::LogCapture log;
    std::filesystem::path dataFolder;
    std::unique_ptr<engine::HeadlessPlayer> player;
    std::unique_ptr<engine::EngineRuntime> runtime;
    GameScene game;
};

}  // namespace tilvo::testing
