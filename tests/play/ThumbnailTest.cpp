// A theme's thumbnail by URL reaches its entry on the selection screen through the scene's URL
// cache, from a loopback web server.
#include "GameSceneFixture.h"
#include "PlayFixture.h"

#include "app/Screenshot.h"
#include "assets/ThemeData.h"
#include "assets/UrlCache.h"
#include "engine/ui/UiImage.h"
#include "screens/SelectionScreen2.h"
#include "themes/ThemeManager.h"

#include <httplib.h>

#include "LoopbackServer.h"
#include "WaitUntil.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

using namespace tilvo;
using namespace tilvo::testing;

namespace {
// Four bytes per pixel, all 90. The factors are widened to size_t before multiplying, so the size
// is not computed in int; 2048 x 2048 needs 16,777,216 bytes.
engine::Image Plain(int width, int height) {
    engine::Image image{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 90)};
    return image;
}

// SavePng writes to a path, so the bytes take a detour through a temporary file. The process id
// keeps parallel test processes apart; calls within one process share the name and must not
// overlap.
std::string PngBytes(const engine::Image& picture = GenerateTestPicture(2, 16)) {
    const auto path = std::filesystem::temp_directory_path() / ("tilvo-thumb-" + std::to_string(::getpid()) + ".png");
    std::string why;
    // EXPECT rather than ASSERT, because a fatal assertion can't be used in a function that
    // returns a value.
    EXPECT_TRUE(SavePng(picture, path.string(), why)) << why;
    std::ifstream file(path, std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    std::filesystem::remove(path);
    return bytes.str();
}

class Thumbnails : public GameSceneFixture {
protected:
    // The picture and routes are ready before the server starts, and the server runs before the
    // scene does, so no request from the scene can come too early.
    void SetUp() override {
        png = PngBytes();
        server.Routes().Get("/thumb.png", [this](const httplib::Request&, httplib::Response& res) {
            ++downloads;
            res.set_content(png, "image/png");
        });
        server.Routes().Get(R"(/other/(\d+)\.png)", [this](const httplib::Request& req, httplib::Response& res) {
            res.set_content(others.at(std::stoul(req.matches[1].str())), "image/png");
        });
        server.Start();

        GameSceneFixture::SetUp();
        StartRun();
        RunUntil([this] { return game.gameManager->StartUpDone(); });
        ASSERT_TRUE(game.gameManager->StartUpDone());
    }

    // The scene goes down first, while the server it may still be talking to is up.
    void TearDown() override {
        GameSceneFixture::TearDown();
        server.Stop();
    }

    std::string BackendUrl() const override { return Url(""); }  // the backend's requests fail here, quickly
    std::vector<std::shared_ptr<ThemeSO>> Themes() const override { return {MakeTheme("tilvo.theme.food", 12)}; }

    std::string Url(const std::string& path) const { return server.Url(path); }
    // Steps the player until the condition holds, for at most 20 seconds. The short sleep gives
    // the download real time to progress between frames.
    void RunUntil(const std::function<bool()>& done) {
        const auto frame = [this] {
            player->Step();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        };
        // A failure here returns from this helper only, so callers check again before they rely on
        // the awaited state.
        ASSERT_TRUE(engine::test::WaitUntil(done, frame, std::chrono::seconds(20))) << "the awaited state never came";
    }

    engine::test::LoopbackServer server;
    std::string png;
    std::vector<std::string> others;  // served at /other/<index>.png; filled before the requests
    // Counted on the server's thread and read on the test's, hence atomic.
    std::atomic<int> downloads{0};
};
}  // namespace

TEST_F(Thumbnails, AThemeNotDownloadedShowsTheDefaultUntilItsThumbnailArrivesByUrl) {
    ThemeData& food = *game.themeManager->GetThemeData("tilvo.theme.food");
    food.thumbnail = Url("/thumb.png");
    food.downloaded = false;
    log.Clear();
    game.gameManager->OnClickMainMenuPlay();
    SelectionScreen2& selection = *game.selection;
    ASSERT_EQ(selection.ActiveThemes, std::vector<std::string>{"tilvo.theme.food"});
    const engine::UiImage& image = *selection.themesScrollableContent->GetGameObject().Child(0).FindChild("Image")->GetComponent<engine::UiImage>();
    // The test has stepped no frame since the click, so this sees the entry before the download is
    // applied.
    EXPECT_EQ(image.texture, nullptr);  // what it renders: its default texture
    EXPECT_EQ(image.defaultTexture, selection.DefaultThumbnail);

    // Waiting for needRefresh to clear as well lets a pending refresh run before the downloads are
    // counted.
    RunUntil([&] { return image.texture && !selection.needRefresh; });
    ASSERT_NE(image.texture, nullptr);
    EXPECT_EQ(image.texture->Width(), 16);
    EXPECT_TRUE(log.Contains("Setting texture for image/picture from " + Url("/thumb.png")));
    EXPECT_EQ(downloads, 1);  // the refreshes wait on the same download or hit the cache
}

TEST_F(Thumbnails, APictureBeyondTheLimitsIsRefusedFromItsHeaderAndTheDefaultStays) {
    // A 16000 x 16000 PNG that compresses to a few hundred kilobytes would take a gigabyte to
    // decode: the header says so, and the picture is refused without decoding it. Pictures within
    // the limits arrive, scaled down to the size the cache keeps.
    std::string claiming = PngBytes(Plain(16, 16));
    // A PNG's width and height are big-endian at bytes 16 and 20: 0x3e80 = 62 * 256 + 128 = 16000.
    // The explicit length 4 is needed because the literal starts with zero bytes, which would
    // otherwise end the string at once.
    for (std::size_t at : {16u, 20u}) claiming.replace(at, 4, std::string("\x00\x00\x3e\x80", 4));  // 16000 = 0x3e80
    struct Row {
        const char* name;
        std::string bytes;
        std::string refusal;  // empty: shown, at the size below
        int width = 0;
    };
    // 2048 x 2048 meets the side limit exactly but has 4,194,304 pixels, twice the budget, so only
    // the total refuses it. The accepted picture comes last, since the refused rows expect a
    // texture that is still null.
    const std::vector<Row> rows{
        {"a header claiming 16000 x 16000", claiming, "picture of 16000x16000 beyond 2048 pixels"},
        {"a real picture over the pixel budget", PngBytes(Plain(2048, 2048)), "picture of 2048x2048 beyond 2097152 pixels in all"},
        {"a picture within the limits", PngBytes(Plain(1024, 1024)), "", UrlCache::MAX_KEPT_SIDE},
    };
    // Filled completely before the first request, because the handler reads this vector from
    // another thread without a lock. The index in the URL is the row's index.
    for (const Row& row : rows) others.push_back(row.bytes);
    ThemeData& food = *game.themeManager->GetThemeData("tilvo.theme.food");
    food.downloaded = false;
    game.gameManager->OnClickMainMenuPlay();
    SelectionScreen2& selection = *game.selection;
    const engine::UiImage& image = *selection.themesScrollableContent->GetGameObject().Child(0).FindChild("Image")->GetComponent<engine::UiImage>();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].name);
        const std::string url = Url("/other/" + std::to_string(i) + ".png");
        food.thumbnail = url;
        log.Clear();
        // The screen is already open, so a refresh is requested to make it take up the new URL.
        selection.needRefresh = true;
        // Either outcome ends the wait, so a wrong one fails in the checks below instead of
        // running into the timeout.
        RunUntil([&] { return log.Contains("Setting texture for image/picture from " + url) || log.Contains(engine::LogLevel::Warning, "Failed to retrieve picture from " + url); });
        if (rows[i].refusal.empty()) {
            ASSERT_NE(image.texture, nullptr);
            EXPECT_EQ(image.texture->Width(), rows[i].width);
            continue;
        }
        // The same refusal text is expected twice: in the request's warning, with the URL, and in
        // the cache's error.
        EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "WEBREQUEST GET " + url + " failed: " + rows[i].refusal));
        EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "URLCACHE " + rows[i].refusal));
        EXPECT_EQ(image.texture, nullptr);  // what it renders: its default texture
        EXPECT_EQ(image.defaultTexture, selection.DefaultThumbnail);
    }
}
