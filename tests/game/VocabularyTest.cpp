/*
 * Checks the game's records, its settings and its service addresses through their public calls.
 * The settings and the service registry are shared by the whole process, so a test that changes
 * them puts the built-in values back and takes its services out again. The remote settings tests
 * go the whole way: a loopback server hands out a document, a RemoteConfig fetches it, and
 * GameMaster::Init carries it into GameSettings::Current(), from which a new GameData takes its
 * theme. The piece test steps a headless player frame by frame, so its timing does not depend on
 * the real clock.
 */
#include "board/PieceHelper.h"
#include "engine/core/Log.h"
#include "engine/core/Services.h"
#include "engine/net/WebRequests.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/HeadlessPlayer.h"
#include "engine/services/RemoteConfig.h"
#include "engine/services/ServiceUrls.h"
#include "model/GameData.h"
#include "model/GameMaster.h"
#include "model/GameState.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include "LoopbackServer.h"
#include "PollUntil.h"

#include <filesystem>
#include <fstream>
#include <thread>

using namespace tilvo;
using namespace tilvo::engine;

// The default theme is read when Reset runs, not remembered from construction: the record starts
// with food, the setting changes to animals, and Reset picks up animals.
TEST(GameData, ResetKeepsTheSameMapAndFollowsTheCurrentDefaultTheme) {
    GameMaster::RestoreBuiltInSettings();
    GameData game;
    EXPECT_EQ(game.themeId, "tilvo.theme.food");
    game.AddPieceData("000", 3, true);
    game.moves = 9;
    game.elapsedTime = 12.5f;
    game.boardId = "x";
    // Kept as a bare address so that the check after Reset can tell a map that was emptied from
    // one that was replaced; whoever holds the shared map goes on seeing the current game.
    const PieceMap* map = game.pieces.get();
    GameSettings::Current().default_theme_id = "tilvo.theme.animals";
    game.Reset();
    EXPECT_EQ(game.pieces.get(), map);
    EXPECT_TRUE(game.pieces->Empty());
    EXPECT_EQ(game.themeId, "tilvo.theme.animals");
    EXPECT_EQ(game.boardId, "tilvo.board.cube2x2");
    EXPECT_EQ(game.mode, "Unlimited");
    EXPECT_EQ(game.moves, 0);
    EXPECT_EQ(game.elapsedTime, 0.0f);
    GameMaster::RestoreBuiltInSettings();
}

// A refused add leaves the first record as it was: picture 4 stays 4 and unmatched, although the
// second call asked for 7 and matched. The log line is written before the outcome counts, hence
// two lines for one stored piece.
TEST(GameData, PieceRecordsRefuseDuplicatesAndUnknownNames) {
    LogCapture log;
    GameData game;
    EXPECT_EQ(PieceData{}.pictureIndex, -1);
    EXPECT_TRUE(game.AddPieceData("110", 4, false));
    EXPECT_FALSE(game.AddPieceData("110", 7, true));
    EXPECT_EQ(game.pieces->Find("110")->pictureIndex, 4);
    EXPECT_FALSE(game.pieces->Find("110")->matched);
    EXPECT_EQ(log.Count("Adding piece data"), 2);

    EXPECT_TRUE(game.UpdatePieceData("110", true));
    EXPECT_EQ(game.pieces->Find("110")->pictureIndex, 4);
    EXPECT_TRUE(game.pieces->Find("110")->matched);
    // An update does not insert: an unknown name returns false and the size stays at 1.
    EXPECT_FALSE(game.UpdatePieceData("999", true));
    EXPECT_EQ(game.pieces->Size(), 1u);
}

// Comparing the whole list fixes the order and the number of lines as well as their text. Matches
// are written as found/total, 2/12, and the elapsed time with two decimals.
TEST(GameData, DumpWritesTheRecordLineByLine) {
    GameData game;
    game.elapsedTime = 83.52f;
    game.matches = 2;
    game.totalMatches = 12;
    game.matchStreak = 2;
    game.bestMatchStreak = 2;
    game.score = 150;
    LogCapture log;
    game.Dump();
    EXPECT_EQ(log.Texts(), (std::vector<std::string>{"Board: tilvo.board.cube2x2", "Theme: " + GameSettings::Current().default_theme_id,
                                                      "Mode: Unlimited", "Elapsed: 83.52", "Moves: 0", "Matches: 2/12",
                                                      "Streaks: 2/0/2", "Score: 150"}));
}

TEST(GameState, ResetLeavesThePiecesOfTheLastTurn) {
    GameState state;
    EXPECT_EQ(state.State, GameState::GameStates::MainMenu);
    // A made-up address that is compared and not dereferenced; any non-null value would show that
    // Reset leaves Piece1 alone.
    PieceHelper* fake = reinterpret_cast<PieceHelper*>(0x10);
    state.Piece1 = fake;
    state.State = GameState::GameStates::Running;
    state.RunState = GameState::RunStates::WaitingFailedAttempt;
    state.Reset();
    EXPECT_EQ(state.State, GameState::GameStates::MainMenu);
    EXPECT_EQ(state.RunState, GameState::RunStates::WaitingFirstSelection);
    EXPECT_EQ(state.Piece1, fake);
}

// With frames of 0.1 s the value grows by 0.25 a frame, so a full reveal takes 0.4 s. The first
// frame after DoOpen still reads 0, the fifth reaches 1, and the two after it show that the value
// stops there.
TEST(PieceHelper, RevealRisesOverTheRevealTimeAndClosingIsImmediate) {
    GameMaster::RestoreBuiltInSettings();
    HeadlessPlayer player(0.1f);
    GameObject& object = player.GetScene().CreateObject("000");
    object.AddComponent<MeshRenderer>().SetSharedMaterial(std::make_shared<Material>("Piece"));
    PieceHelper& piece = object.AddComponent<PieceHelper>();
    EXPECT_EQ(piece.GetPictureIndex(), 0);
    player.Step();
    piece.DoOpen();
    std::vector<float> seen;
    for (int i = 0; i < 7; ++i) {
        player.Step();
        seen.push_back(piece.TransitionValue());
    }
    const std::vector<float> expected{0, 0.25f, 0.5f, 0.75f, 1, 1, 1};
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(seen[i], expected[i], 1e-5f) << "frame " << i;
    piece.DoClose();
    EXPECT_EQ(piece.TransitionValue(), 0.0f);
    // One more frame after closing proves that the reveal has really ended and does not climb
    // again from 0.
    player.Step();
    EXPECT_EQ(piece.TransitionValue(), 0.0f);
    EXPECT_TRUE(piece.IsClosed());

    // Each piece has its own material instance.
    GameObject& other = player.GetScene().CreateObject("001");
    // Both renderers start from one shared material. If a piece wrote its transition into that
    // one, opening the first would show on the second too; five frames are just enough to bring
    // the first to 1.
    other.AddComponent<MeshRenderer>().SetSharedMaterial(object.GetComponent<MeshRenderer>()->SharedMaterial());
    PieceHelper& second = other.AddComponent<PieceHelper>();
    piece.DoOpen();
    player.Step(5);
    EXPECT_EQ(piece.TransitionValue(), 1.0f);
    EXPECT_EQ(second.TransitionValue(), 0.0f);
}

namespace {
// A real configuration service against a loopback server, as at start-up.
class RemoteSettings : public ::testing::Test {
protected:
    void SetUp() override {
        GameMaster::RestoreBuiltInSettings();
        // The process id in the name keeps test processes that run side by side from reading each
        // other's cache.
        cacheFile = std::filesystem::temp_directory_path() / ("tilvo-config-" + std::to_string(::getpid()) + ".json");
        std::filesystem::remove(cacheFile);
    }
    void TearDown() override {
        StopServer();
        std::filesystem::remove(cacheFile);
        GameMaster::RestoreBuiltInSettings();
    }
    void Serve(std::string document) {
        server = std::make_unique<test::LoopbackServer>();
        // The document is captured by value because the handler answers requests after Serve has
        // returned and its parameter is gone.
        server->Routes().Get("/config", [document](const httplib::Request&, httplib::Response& res) {
            res.set_content(document, "application/json");
        });
        server->Start();
    }
    void StopServer() {
        // The server object stays after stopping, so a test may stop it early and TearDown may
        // call this again.
        if (server) server->Stop();
    }
    std::string Url() const { return server->Url("/config"); }

    // Runs GameMaster.Init with a fresh service and waits until the settings are ready.
    void Fetch(const std::string& url) {
        WebRequests web;
        RemoteConfigSettings settings;
        settings.Url = url;
        settings.CacheFile = cacheFile;
        RemoteConfig config(web, settings);
        Services::Set<RemoteConfig>(&config);
        // Cleared before Init, or a second Fetch in the same test could take the flag of the first
        // for its own and return too early.
        GameSettings::Current().remoteReady = false;
        GameMaster::Init();
        const bool ready = test::PollUntil(web, [] { return GameSettings::Current().remoteReady; });
        // The registry holds a pointer to a local, so it is cleared before the ASSERT, which
        // returns from the function when it fails.
        Services::Set<RemoteConfig>(nullptr);
        ASSERT_TRUE(ready) << "the settings were never ready";
    }

    std::filesystem::path cacheFile;
    std::unique_ptr<test::LoopbackServer> server;
};
}  // namespace

// The document holds two keys, analytics and theme. The backend switch and its endpoint are absent
// from it and must keep their built-in values.
TEST_F(RemoteSettings, RemoteDocumentOverwritesOnlyTheKeysItHolds) {
    Serve(R"({"assignmentId":"exp-7","settings":{"feature.internal_analytics":false,"default.theme":"tilvo.theme.animals"}})");
    LogCapture log;
    Fetch(Url());
    EXPECT_TRUE(log.Contains("GAMEMASTER: New settings loaded this session; update values accordingly."));
    EXPECT_FALSE(GameSettings::Current().internal_analytics);
    EXPECT_TRUE(GameSettings::Current().internal_backend);
    EXPECT_EQ(GameSettings::Current().internal_backend_endpoint, tilvo::build::BackendUrl);
    EXPECT_EQ(GameSettings::Current().default_theme_id, "tilvo.theme.animals");
    EXPECT_EQ(GameMaster::GetStartingTheme(), "tilvo.theme.animals");
    EXPECT_EQ(GameData().themeId, "tilvo.theme.animals");
    EXPECT_TRUE(log.Contains("GameConfig Assignment ID: exp-7"));
    EXPECT_TRUE(log.Contains("Internal Analytics: False"));
    EXPECT_TRUE(log.Contains("Internal Backend: True"));
    EXPECT_TRUE(log.Contains("Default Theme: tilvo.theme.animals"));
}

// A cached copy changes what is logged, not the settings: the file on disk says animals, yet the
// theme stays food.
TEST_F(RemoteSettings, CachedAndDefaultOriginsKeepTheBuiltInValues) {
    Serve(R"({"settings":{"default.theme":"tilvo.theme.animals"}})");
    Fetch(Url());
    const std::string url = Url();
    StopServer();
    // The first fetch set the theme to animals. Without this step the check below could not tell
    // an ignored cache from an applied one.
    GameMaster::RestoreBuiltInSettings();

    LogCapture log;
    Fetch(url);  // server gone, copy from the earlier run on disk
    EXPECT_TRUE(log.Contains("GAMEMASTER: No settings loaded this session; using cached values from a previous session."));
    EXPECT_EQ(GameSettings::Current().default_theme_id, "tilvo.theme.food");

    std::filesystem::remove(cacheFile);
    log.Clear();
    Fetch(url);
    EXPECT_TRUE(log.Contains("GAMEMASTER: No settings loaded this session; using default values."));
    EXPECT_EQ(GameSettings::Current().default_theme_id, "tilvo.theme.food");
}

TEST(GameMasterVocabulary, AnyNamedThemeIsValidButNoName) {
    GameMaster::RestoreBuiltInSettings();
    EXPECT_FALSE(GameMaster::IsValidTheme(""));
    EXPECT_TRUE(GameMaster::IsValidTheme("tilvo.theme.unknown"));
}

// Settings and RemoteConfigSettings take their addresses from the registered ServiceUrls at the
// moment they are built, so each change of registration is followed by RestoreBuiltInSettings and
// a new RemoteConfigSettings.
TEST(ServiceUrls, ARunPointedAtAnotherBackendTakesEveryServiceFromIt) {
    using engine::ServiceUrls;
    const ServiceUrls built = ServiceUrls::Build();
    EXPECT_EQ(ServiceUrls::Current().Backend, built.Backend) << "nothing registered: the build's";

    // Both trailing slashes are dropped, so the paths appended later start with exactly one.
    ServiceUrls other = ServiceUrls::ForBackend("http://127.0.0.1:9000//");
    EXPECT_EQ(other.Backend, "http://127.0.0.1:9000");
    EXPECT_EQ(other.DownloadHost, "http://127.0.0.1:9000");
    EXPECT_EQ(other.Config, "http://127.0.0.1:9000/config");
    EXPECT_EQ(other.AnalyticsEndpoint, "http://127.0.0.1:9000/downloads/images/pixel.png");
    EXPECT_EQ(other.Probe, "http://127.0.0.1:9000/health");

    engine::Services::Set<ServiceUrls>(&other);
    GameMaster::RestoreBuiltInSettings();
    EXPECT_EQ(GameSettings::Current().internal_backend_endpoint, other.Backend);
    EXPECT_EQ(GameSettings::Current().internal_analytics_endpoint, other.AnalyticsEndpoint);
    EXPECT_EQ(engine::RemoteConfigSettings{}.Url, other.Config);
    // The registered object is a local of this test and has to leave the registry before it goes
    // out of scope.
    engine::Services::Clear<ServiceUrls>(&other);
    GameMaster::RestoreBuiltInSettings();
    EXPECT_EQ(GameSettings::Current().internal_backend_endpoint, tilvo::build::BackendUrl);
    EXPECT_EQ(engine::RemoteConfigSettings{}.Url, tilvo::build::ConfigUrl);
}
