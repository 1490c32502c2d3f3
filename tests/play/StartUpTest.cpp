/*
 * Plays the app's start-up in a headless scene and checks the order of its log lines, then checks
 * that a game in progress carries over to a second run. The fixture's SetUp has already run the
 * start-up when a test body begins, so the first test only reads the captured log and the state
 * left behind. The second finds a pair, has the saves written by a loss of focus, then clears the
 * state in memory and composes a new scene over the same data folder.
 */
#include "PlayFixture.h"

#include "backend/TilvoApi.h"
#include "backend/TilvoUser.h"
#include "ui/ScreenManager.h"

#include <algorithm>

using namespace tilvo;
using namespace tilvo::testing;

namespace {
template <class List>
bool Has(const List& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}
}  // namespace

TEST_F(PlayFixture, StartUpWaitsForTheConfigurationThenReachesTheMainMenu) {
    const auto lines = startupLog.Texts();
    // Matches whole lines and gives the first one's index. A line never logged gives lines.size(),
    // so a comparison fails when its left-hand line is absent.
    const auto at = [&](const std::string& text) { return std::find(lines.begin(), lines.end(), text) - lines.begin(); };
    ASSERT_TRUE(Has(lines, "AWAKE GameManager..."));
    EXPECT_LT(at("AWAKE GameManager..."), at("GameMaster Init..."));
    EXPECT_LT(at("GameMaster Init..."), at("START GameManager..."));
    EXPECT_LT(at("START GameManager..."), at("Waiting is over; Proceeding with RealStart..."));
    EXPECT_LT(at("Waiting is over; Proceeding with RealStart..."), at("GotoMainMenu()"));
    EXPECT_LT(at("AWAKE GameManager..."), at("ENVIRONMENT"));
    EXPECT_EQ(TilvoApi::Current().Endpoint(), GameSettings::Current().internal_backend_endpoint);
    // The app start reaches the internal analytics sink, which posts it to the backend.
    EXPECT_LT(at("Waiting is over; Proceeding with RealStart..."), at("Enabling Internal Analytics..."));
    // The closing space ends the path, so a longer path that starts with /event does not match.
    const std::string eventPost = "DOPOST " + TilvoApi::Current().Endpoint() + "/event ";
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
        return line.rfind(eventPost, 0) == 0 && line.find("app_start") != std::string::npos;
    }));
    // The backend is on by default: the first start signs up (no network here, so it fails later).
    EXPECT_LT(at("Waiting is over; Proceeding with RealStart..."), at("Creating RemoteUser..."));
    EXPECT_LT(at("Creating RemoteUser..."), at("RUSER NO PWD found; signing up..."));
    EXPECT_LT(at("RUSER NO PWD found; signing up..."), at("GotoMainMenu()"));
    EXPECT_LT(at("GotoMainMenu()"), at("SCRMGR Pushing MainMenuScreen 0"));
    ASSERT_NE(game.screenManager->Top(), nullptr);
    EXPECT_EQ(game.screenManager->Top()->ClassName(), "MainMenuScreen");
    EXPECT_TRUE(game.gameManager->StartUpDone());
    EXPECT_EQ(State().State, GameState::GameStates::MainMenu);
}

TEST_F(PlayFixture, LosingFocusWritesBothSavesAndAContinuedGameKeepsItsPieces) {
    StartFromMenus();
    // 20 frames at a Step of 0.05, for the board to grow in before it is tapped.
    player->RunFor(1.0f);
    const auto [a, b] = ClosedPair();
    TapPiece(a);
    TapPiece(b);
    ASSERT_EQ(Game().matches, 1);
    player->SetFocus(false);
    EXPECT_TRUE(std::filesystem::exists(dataFolder / "saves" / "tilvo.local.save"));
    EXPECT_TRUE(std::filesystem::exists(dataFolder / "saves" / "tilvo.remote.save"));

    // The next run loads the saves and continues: same pictures, the found pair open.
    std::map<std::string, int> pictures;
    // Copied out by value, as Game() is reached through the scene that is about to go.
    for (const auto& [name, data] : *Game().pieces) pictures[name] = data.pictureIndex;
    // The runtime was built on the player's scene, so it goes before the player.
    player->Quit();
    runtime.reset();
    player.reset();
    // With memory cleared, the matches and pictures checked below can only come from the files.
    SaveManager::ResetForTests();
    GameState::Current() = GameState();
    player = std::make_unique<engine::HeadlessPlayer>(Step);
    runtime = std::make_unique<engine::EngineRuntime>(player->GetScene(), engine::EngineRuntimeOptions{.Network = false});
    game = ComposeGameScene(player->GetScene(), {MakeTheme("tilvo.theme.food", 48)}, GameBoards());
    player->Step(2);
    Manager().StartGame();
    EXPECT_EQ(Game().matches, 1);
    EXPECT_EQ(Game().moves, 1);
    EXPECT_EQ(game.matchesText->Text(), "Matches: 1/12");
    for (const auto& [name, picture] : pictures) EXPECT_EQ(Piece(name).GetPictureIndex(), picture) << name;
    EXPECT_TRUE(Piece(a).IsOpen());
    EXPECT_TRUE(Piece(b).IsOpen());
    // The found pair completed its move, so the next tap begins a new one.
    EXPECT_EQ(State().RunState, GameState::RunStates::WaitingFirstSelection);
}
