/*
 * Plays the composed game scene on a headless player, in runs a test can start and end repeatedly
 * over one temporary data folder. StartRun resets the shared game, user and analytics state before
 * it builds the player, runtime and scene; EndRun undoes that but leaves the folder for TearDown.
 * Settle steps frames between the two and needs a live runtime.
 */
#include "GameSceneFixture.h"

#include "WaitUntil.h"

#include "analytics/TilvoAnalytics.h"
#include "app/BoardTemplates.h"
#include "app/TestTheme.h"
#include "backend/TilvoUser.h"
#include "model/GameMaster.h"
#include "model/GameState.h"
#include "persistence/SaveManager.h"

#include <cstdlib>
#include <thread>

namespace tilvo::testing {

std::shared_ptr<ThemeSO> FoodTheme() {
    auto theme = std::make_shared<ThemeSO>();
    theme->ThemeId = "tilvo.theme.food";
    theme->AssetName = "tilvo.theme.food";
    theme->Pictures = GenerateTestTheme(48, 8);  // as many as the shipped theme
    return theme;
}

void GameSceneFixture::SetUp() {
    // mkdtemp replaces the X's in place, so pattern names the real folder afterwards.
    std::string pattern = (std::filesystem::temp_directory_path() / "tilvo-device-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr) << pattern;
    dataFolder = pattern;
    SaveManager::SetDataFolder(dataFolder);
    SaveManager::ResetForTests();
}

void GameSceneFixture::TearDown() {
    EndRun();
    std::error_code ignored;
    std::filesystem::remove_all(dataFolder, ignored);
}

void GameSceneFixture::StartRun() {
    GameMaster::RestoreBuiltInSettings();
    GameSettings::Current().internal_backend_endpoint = BackendUrl();
    GameState::Current() = GameState();
    TilvoUser::ResetForTests();
    TilvoAnalytics::ResetForTests();
    engine::EngineRuntimeOptions options;
    options.Config.Url = BackendUrl() + "/no-config-here";
    BeforeRun(options);
    player = std::make_unique<engine::HeadlessPlayer>(0.05f);
    runtime = std::make_unique<engine::EngineRuntime>(player->GetScene(), options);
    // Counted before composing, since the log can hold earlier runs: with 1 entry already there,
    // Settle waits for a second.
    const int menus = log.Count("GotoMainMenu()");
    game = ComposeGameScene(player->GetScene(), Themes(), GameBoards());
    Settle([&] { return log.Count("GotoMainMenu()") > menus; });
}

void GameSceneFixture::EndRun() {
    // Lets TearDown call this after a test has already ended its run.
    if (!player) return;
    Observe();
    player->Quit();
    // The runtime was built on the player's scene, so it goes first.
    runtime.reset();
    player.reset();
    TilvoUser::ResetForTests();
    TilvoAnalytics::ResetForTests();
    SaveManager::ResetForTests();
}

void GameSceneFixture::Settle(const std::function<bool()>& done) {
    // Both must hold after the same frame, as done() can turn true while requests are still in
    // flight.
    const auto settled = [&] { return done() && runtime->GetWebRequests()->InFlight() == 0; };
    const auto frame = [&] {
        player->Step();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    frame();
    ASSERT_TRUE(engine::test::WaitUntil(settled, frame, std::chrono::seconds(60)))
        << "the requests did not settle: done " << done() << ", in flight " << runtime->GetWebRequests()->InFlight();
    Observe();
}

}  // namespace tilvo::testing
