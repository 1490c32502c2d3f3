// The game's configuration service reads what the server serves at "/config".
#include "PollUntil.h"
#include "ServerProcess.h"

#include "engine/net/WebRequests.h"
#include "engine/services/RemoteConfig.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace tilvo::server::test;
using namespace tilvo::engine;

// Starts the server with a remote configuration on its command line, points RemoteConfig at its
// /config address and checks the values the game side then reads. The callback is subscribed
// before the fetch, and PollUntil waits for the flag it sets.
TEST(GameConfigContract, TheGameReadsTheServersConfiguration) {
    TempDir dir;
    ServerProcess server({"--db", "sqlite:" + (dir.Path() / "db.sqlite").string(), "--remote-config",
                          R"({"assignmentId":"exp-3","default.theme":"tilvo.theme.animals"})"},
                         dir.Path() / "server.log");
    WebRequests web;
    RemoteConfigSettings settings;
    settings.Url = "http://127.0.0.1:" + std::to_string(server.Port()) + "/config";
    RemoteConfig config(web, settings);
    bool done = false;
    config.Subscribe([&](const ConfigResponse&) { done = true; });
    config.FetchConfigs(ConfigAttributes{}, ConfigAttributes{});
    ASSERT_TRUE(tilvo::engine::test::PollUntil(web, [&] { return done; })) << "the configuration never arrived";
    EXPECT_EQ(config.Origin(), ConfigOrigin::Remote);
    EXPECT_EQ(config.AssignmentId(), "exp-3");
    EXPECT_EQ(config.GetString("default.theme"), "tilvo.theme.animals");
    // Neither feature key is in the JSON passed to the server, so the server adds both itself. The
    // fallback here is false, so a missing key fails the check.
    EXPECT_TRUE(config.GetBool("feature.internal_backend", false));
    EXPECT_EQ(config.GetString("feature.internal_backend.endpoint"), "http://127.0.0.1:" + std::to_string(server.Port()));
}
