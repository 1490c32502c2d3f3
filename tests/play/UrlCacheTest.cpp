/*
 * The tests here drive a URL cache against a real HTTP server on loopback and check how downloads
 * are shared, limited, remembered and shown. The fixture registers its routes, starts the server
 * and puts the cache into the scene of a headless player. A test asks for URLs, then steps frames
 * until the callbacks have run or the cache reaches a state. The route handlers run on other
 * threads and report back through atomic counters, which the tests compare with the number of
 * requests they expect.
 */
#include "app/Screenshot.h"
#include "app/TestTheme.h"
#include "engine/core/Log.h"
#include "engine/runtime/EngineRuntime.h"
#include "engine/scene/HeadlessPlayer.h"
#include "assets/UrlCache.h"
#include "engine/gfx/DrawListBuilder.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiImage.h"
#include "ui/BaseScreen.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include "LoopbackServer.h"
#include "WaitUntil.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

using namespace tilvo;
using namespace tilvo::engine;

namespace {
// SavePng writes to a path, so the picture goes through a temporary file and is read back as raw
// bytes. The process id in the name keeps test processes running side by side from overwriting
// each other's file.
std::string PngBytes() {
    const auto path = std::filesystem::temp_directory_path() / ("tilvo-urlcache-" + std::to_string(::getpid()) + ".png");
    std::string why;
    EXPECT_TRUE(SavePng(GenerateTestPicture(1, 16), path.string(), why)) << why;
    std::ifstream file(path, std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    std::filesystem::remove(path);
    return bytes.str();
}

// One server, one player and one cache per test, so no test starts with entries another has left
// behind.
class UrlCacheFixture : public ::testing::Test {
protected:
    void SetUp() override {
        png = PngBytes();
        server.Routes().Get("/pic.png", [this](const httplib::Request&, httplib::Response& res) {
            // Counts the requests that reached the server, not the calls to the cache: a hit or a
            // shared download leaves it unchanged. The held pictures have their own counters.
            ++downloads;
            res.set_content(png, "image/png");
        });
        server.Routes().Get(R"(/held/(\d+)\.png)", [this](const httplib::Request&, httplib::Response& res) {
            // Raises the peak without a lock. With most at 2 and now at 3, the exchange stores 3.
            // If another handler stored 4 first, the exchange fails, seen becomes 4 and the loop
            // ends because 3 is not greater. The handler then waits for the test's release, or for
            // the server's, so that stopping the server does not hang on it.
            const int now = ++held;
            int seen = most.load();
            while (now > seen && !most.compare_exchange_weak(seen, now)) {}
            while (!release && !server.Released()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
            --held;
            res.set_content(png, "image/png");
        });
        server.Routes().Get("/note.txt", [this](const httplib::Request&, httplib::Response& res) {
            ++downloads;
            res.set_content("hello", "text/plain");
        });
        // The routes are registered before the server starts, so the first request already finds
        // them.
        server.Start();
        cache = &player.GetScene().CreateObject("UrlCache").AddComponent<UrlCache>();
    }
    void TearDown() override {
        // The server has to stop before the members go. The picture bytes and the counters are
        // declared after the server and are therefore destroyed before it, while a running handler
        // would still use them.
        server.Stop();
    }
    std::string Url(const std::string& path) const { return server.Url(path); }
    // Steps the player until the condition holds, for at most 20 seconds. The short sleep gives
    // the server's threads time to work. The assertion leaves this function alone, not the test
    // that called it, so a test that would go on to index into missing results has to assert once
    // more itself.
    void RunUntil(const std::function<bool()>& done) {
        const auto frame = [this] {
            player.Step();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        };
        ASSERT_TRUE(engine::test::WaitUntil(done, frame, std::chrono::seconds(20))) << "the awaited state never came";
    }

    HeadlessPlayer player{1.0f / 60.0f};
    EngineRuntime runtime{player.GetScene()};
    engine::test::LoopbackServer server;
    std::string png;
    // Atomic, as are the counters and the flag below, because handlers and the test touch them
    // from different threads.
    std::atomic<int> downloads{0};
    std::atomic<int> held{0}, most{0};  // picture requests the server holds now, and at most
    std::atomic<bool> release{false};
    UrlCache* cache = nullptr;
};
}  // namespace

TEST_F(UrlCacheFixture, AtMostAFewPicturesDownloadAtOnceAndEveryOneArrives) {
    // A screen full of avatars, each up to 8 MiB until decoded: they take turns.
    constexpr int PICTURES = 3 * UrlCache::MAX_PICTURE_DOWNLOADS;
    // The callbacks change this while the player steps, on the test's own thread, so a plain int
    // is enough.
    int arrived = 0;
    for (int i = 0; i < PICTURES; ++i) {
        cache->GetEntry(Url("/held/" + std::to_string(i) + ".png"), UrlCache::EntryType::Texture, [&](bool error, const UrlCache::Value* value) {
            EXPECT_FALSE(error);
            // Counts an answer when it carries a decoded texture, so a success without a picture
            // would leave the test waiting.
            arrived += value && value->texture ? 1 : 0;
        });
    }
    RunUntil([&] { return held == UrlCache::MAX_PICTURE_DOWNLOADS; });
    // The limit has been reached by now. These extra frames give the cache the chance to start one
    // download too many, which the next check would see.
    for (int i = 0; i < 20; ++i) player.Step();
    EXPECT_EQ(held, UrlCache::MAX_PICTURE_DOWNLOADS) << "the others wait";
    release = true;
    RunUntil([&] { return arrived == PICTURES; });
    // The peak covers the whole run, so it also catches a moment over the limit after the release,
    // while finished downloads make room for waiting ones.
    EXPECT_EQ(most, UrlCache::MAX_PICTURE_DOWNLOADS);
}

TEST_F(UrlCacheFixture, RequestsDuringADownloadShareItAndLaterOnesAreHits) {
    LogCapture log;
    std::vector<std::pair<int, TexturePtr>> answers;
    // Both requests are made before any frame runs, so the second meets a download that has not
    // been answered yet.
    for (int who : {1, 2}) {
        cache->GetEntry(Url("/pic.png"), UrlCache::EntryType::Texture, [&answers, who](bool error, const UrlCache::Value* value) {
            EXPECT_FALSE(error);
            answers.emplace_back(who, value ? value->texture : nullptr);
        });
    }
    RunUntil([&] { return answers.size() == 2; });
    // Repeats the awaited condition because a timeout inside RunUntil does not end this test, and
    // the lines below index into the answers.
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[0].first, 1);
    EXPECT_EQ(answers[1].first, 2);
    ASSERT_NE(answers[0].second, nullptr);
    // The same texture object, not an equal one: the picture was decoded once for both.
    EXPECT_EQ(answers[0].second, answers[1].second);
    EXPECT_EQ(answers[0].second->Width(), 16);
    EXPECT_EQ(downloads, 1);

    // No frame is stepped between the request and the check, so this becomes true only if the
    // callback runs inside GetEntry.
    bool answeredAtOnce = false;
    cache->GetEntry(Url("/pic.png"), UrlCache::EntryType::Texture, [&](bool error, const UrlCache::Value*) { answeredAtOnce = !error; });
    EXPECT_TRUE(answeredAtOnce);
    EXPECT_TRUE(log.Contains("URLCACHEHIT " + Url("/pic.png") + " found in cache"));
    EXPECT_EQ(downloads, 1);

    std::string text;
    // A missing value is stored as "?", which ends the wait and then fails the comparison, where
    // an empty text would use up the whole time limit.
    cache->GetEntry(Url("/note.txt"), UrlCache::EntryType::Text, [&](bool, const UrlCache::Value* value) { text = value ? value->text : "?"; });
    RunUntil([&] { return !text.empty(); });
    EXPECT_EQ(text, "hello");
}

TEST_F(UrlCacheFixture, AFailedUrlFailsAtOnceAfterwardsAndCaseMatters) {
    LogCapture log;
    int failures = 0;
    // GetEntry is given this same lambda three times. It captures the counter by reference, so
    // every failure adds to one total.
    auto count = [&](bool error, const UrlCache::Value* value) {
        EXPECT_TRUE(error);
        EXPECT_EQ(value, nullptr);
        ++failures;
    };
    cache->GetEntry(Url("/missing.png"), UrlCache::EntryType::Texture, count);
    RunUntil([&] { return failures == 1; });
    ASSERT_EQ(failures, 1);
    EXPECT_EQ(cache->Find(Url("/missing.png"))->state, UrlCache::EntryState::Error);
    cache->GetEntry(Url("/missing.png"), UrlCache::EntryType::Texture, count);
    EXPECT_EQ(failures, 2);  // at once, no new download
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "URLCACHE Error for " + Url("/missing.png")));

    // The server has no route for this spelling, so it fails as well. A cache that lowered the
    // case would have fetched /pic.png instead, and downloads would be 1. The two entries are this
    // URL and the missing one.
    cache->GetEntry(Url("/PIC.png"), UrlCache::EntryType::Texture, count);
    RunUntil([&] { return failures == 3; });
    EXPECT_EQ(cache->Size(), 2u);
    EXPECT_EQ(downloads, 0);
}

// What a picture widget shows, as the renderer would draw it.
TEST_F(UrlCacheFixture, APictureWidgetShowsItsDefaultUntilThePictureArrivesAndKeepsItWhenTheDownloadFails) {
    Scene& scene = player.GetScene();
    GameObject& canvas = scene.CreateObject("Canvas");
    canvas.AddComponent<Canvas>();
    const TexturePtr fallback = Texture::SolidColor("Default", 90, 90, 90);
    auto picture = [&](const char* name) -> UiImage& {
        GameObject& o = scene.CreateObject(name, &canvas.GetTransform());
        o.AddComponent<RectTransform>();
        auto& image = o.AddComponent<UiImage>();
        image.defaultTexture = fallback;
        return image;
    };
    UiImage& good = picture("Good");
    UiImage& bad = picture("Bad");
    bad.texture = Texture::SolidColor("Earlier", 1, 2, 3);  // a picture from an earlier request
    auto& screen = scene.CreateObject("Screen").AddComponent<BaseScreen>();
    // One frame has to pass before the check that the screen holds the cache, which the test never
    // hands to it.
    player.Step();
    ASSERT_EQ(screen.urlCache, cache);
    DrawListBuilder builder;

    EXPECT_TRUE(screen.RetrievePictureData(&good, Url("/pic.png")));
    EXPECT_TRUE(screen.RetrievePictureData(&bad, Url("/missing.png")));
    // The checks on this list come before the next Build, since both lists are references obtained
    // from the same builder.
    const DrawList& waiting = builder.Build(scene, {1280, 720});
    ASSERT_EQ(waiting.ui.size(), 2u);
    EXPECT_EQ(waiting.ui[0].texture, fallback) << "the default shows while the picture downloads";
    EXPECT_EQ(waiting.ui[1].texture, fallback) << "an earlier picture gives way to the default";

    // The test waits on the cache's entries because the widgets offer no callback here. Both
    // downloads must have ended, or the failed one might still be showing the default merely
    // because it is waiting.
    RunUntil([&] { return cache->Find(Url("/pic.png"))->state == UrlCache::EntryState::Retrieved &&
                          cache->Find(Url("/missing.png"))->state == UrlCache::EntryState::Error; });
    const DrawList& done = builder.Build(scene, {1280, 720});
    ASSERT_EQ(done.ui.size(), 2u);
    ASSERT_NE(done.ui[0].texture, nullptr);
    EXPECT_NE(done.ui[0].texture, fallback);
    // The test picture is 16 wide, so the width shows that the downloaded picture is the one
    // drawn.
    EXPECT_EQ(done.ui[0].texture->Width(), 16) << "the downloaded picture";
    EXPECT_EQ(done.ui[1].texture, fallback) << "a failed download keeps the default";
}
