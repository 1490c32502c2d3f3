// Downloadable theme groups: the asset loader against the real tilvo-server (first start online,
// second start offline from the cache, a tampered group), and against a hostile host.
#include "ServerProcess.h"

#include "engine/core/Log.h"
#include "engine/core/Services.h"
#include "engine/net/WebRequests.h"
#include "engine/scene/HeadlessPlayer.h"
#include "engine/serialization/Sha256.h"
#include "engine/services/AssetLoader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

using namespace tilvo;
using engine::AssetLoader;
using engine::LogCapture;
using server::test::ServerProcess;
using server::test::TempDir;

namespace {

// One start of the app's loader: the scene's frames with the web requests polled, until every group is in.
class Start {
public:
    Start(const std::string& host, const std::filesystem::path& cache, engine::AssetDownloadLimits limits = {}) : player(0.05f) {
        player.GetScene().AddFrameHook(engine::FramePhase::BeforeUpdate, [this] { web.Poll(); });
        engine::Services::Set<engine::WebRequests>(&web);
        loader = std::make_unique<AssetLoader>(player.GetScene(),
                                               engine::AssetLoaderSettings{server::test::ContentDir() + "/groups/..", host, cache, limits});
    }
    ~Start() {
        loader.reset();
        engine::Services::Clear<engine::WebRequests>(&web);
    }
    std::vector<std::string> Load(const std::string& label) {
        std::vector<std::string> ids;
        loader->LoadLabel(label, [&](engine::LoadedAsset& asset) {
            EXPECT_FALSE(asset.Pictures.empty());
            ids.push_back(asset.Manifest.value("themeId", ""));
        });
        for (int i = 0; i < 20000 && loader->Busy(); ++i) {
            player.Step();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_FALSE(loader->Busy());
        return ids;
    }

    engine::HeadlessPlayer player;
    engine::WebRequests web;
    std::unique_ptr<AssetLoader> loader;
};

int LinesStartingWith(const LogCapture& log, const std::string& start) {
    int n = 0;
    for (const std::string& line : log.Texts()) n += line.starts_with(start) ? 1 : 0;
    return n;
}

std::string ReadAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

class GroupDownload : public ::testing::Test {
protected:
    void SetUp() override {
        content = dir.Path() / "content";
        std::filesystem::copy(server::test::ContentDir(), content, std::filesystem::copy_options::recursive);
        cache = dir.Path() / "cache";
    }
    std::unique_ptr<ServerProcess> Serve() {
        return std::make_unique<ServerProcess>(
            std::vector<std::string>{"--db", "sqlite:" + (dir.Path() / "tilvo.db").string(), "--content", content.string()},
            dir.Path() / "server.log");
    }
    static std::string Host(const ServerProcess& s) { return "http://127.0.0.1:" + std::to_string(s.Port()); }

    TempDir dir;
    std::filesystem::path content, cache;
};

TEST_F(GroupDownload, FirstStartDownloadsTheGroupAndLaterStartsAskOnceAndPlayItOfflineFromTheCache) {
    std::vector<std::string> online;
    {
        auto server = Serve();
        LogCapture log;
        Start first(Host(*server), cache);
        online = first.Load("extra");
        ASSERT_FALSE(online.empty());
        EXPECT_EQ(LinesStartingWith(log, "ASSETS Group extra downloaded: "), 1);
        EXPECT_TRUE(std::filesystem::exists(cache / "extra" / "group.json"));

        LogCapture again;
        Start second(Host(*server), cache);
        EXPECT_EQ(second.Load("extra"), online);  // unchanged: one 304 and the cached copy
        EXPECT_EQ(LinesStartingWith(again, "ASSETS Group extra downloaded: "), 0);
    }
    LogCapture offline;
    Start third("http://127.0.0.1:1", cache);  // the host is gone
    EXPECT_EQ(third.Load("extra"), online);
    EXPECT_EQ(LinesStartingWith(offline, "ASSETS Group extra not downloaded ("), 1);
}

TEST_F(GroupDownload, ATamperedGroupIsRefusedAndTheCachedCopyStaysInUse) {
    std::vector<std::string> cached;
    {
        auto server = Serve();
        Start first(Host(*server), cache);
        cached = first.Load("extra");
        ASSERT_FALSE(cached.empty());
    }
    const std::string record = ReadAll(cache / "extra" / "group.json");
    // The group changes (a new manifest is published), then one of its files is altered behind it.
    std::vector<std::filesystem::path> pictures;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(content / "groups" / "extra"))
        if (entry.path().extension() == ".png") pictures.push_back(entry.path());
    ASSERT_GE(pictures.size(), 2u);
    std::filesystem::copy_file(pictures[1], pictures[0], std::filesystem::copy_options::overwrite_existing);
    auto server = Serve();
    {
        std::fstream file(pictures[0], std::ios::binary | std::ios::in | std::ios::out);
        file.seekp(40);
        file << "tampered";  // same size, other bytes
    }

    LogCapture log;
    Start second(Host(*server), cache);
    EXPECT_EQ(second.Load("extra"), cached);
    EXPECT_EQ(LinesStartingWith(log, "ASSETS Refused group extra: digest mismatch for "), 1);
    EXPECT_EQ(ReadAll(cache / "extra" / "group.json"), record);  // the cache is as it was
}
