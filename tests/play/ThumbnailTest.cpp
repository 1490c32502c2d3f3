// A theme's thumbnail by URL reaches its entry on the selection screen through the scene's URL
// cache, from a loopback web server.
#include "GameSceneFixture.h"
#include "PlayFixture.h"

#include "app/Screenshot.h"
#include "assets/ThemeData.h"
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
// Goes through a temporary file because SavePng writes to a path. The process id in the name keeps
// test processes running side by side from overwriting each other's picture. A failed save is
// recorded but does not stop the helper.
std::string PngBytes() {
    const auto path = std::filesystem::temp_directory_path() / ("tilvo-thumb-" + std::to_string(::getpid()) + ".png");
    std::string why;
    EXPECT_TRUE(SavePng(GenerateTestPicture(2, 16), path.string(), why)) << why;
    std::ifstream file(path, std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    std::filesystem::remove(path);
    return bytes.str();
}

class Thumbnails : public GameSceneFixture {
protected:
    void SetUp() override {
        png = PngBytes();
        // httplib runs handlers on the server's own threads, which is why `downloads` is atomic.
        // `png` is filled before Start() and only read afterwards, so it needs no lock.
        server.Routes().Get("/thumb.png", [this](const httplib::Request&, httplib::Response& res) {
            ++downloads;
            res.set_content(png, "image/png");
        });
        server.Start();

        GameSceneFixture::SetUp();
        StartRun();
        RunUntil([this] { return game.gameManager->StartUpDone(); });
        ASSERT_TRUE(game.gameManager->StartUpDone());
    }

    void TearDown() override {
        GameSceneFixture::TearDown();
        // The handler uses `png` and `downloads`, which are destroyed before `server`, so the
        // server is stopped here rather than left to its destructor.
        server.Stop();
    }

    std::string BackendUrl() const override { return Url(""); }  // the backend's requests fail here, quickly
    std::vector<std::shared_ptr<ThemeSO>> Themes() const override { return {MakeTheme("tilvo.theme.food", 12)}; }

    std::string Url(const std::string& path) const { return server.Url(path); }
    void RunUntil(const std::function<bool()>& done) {
        const auto frame = [this] {
            player->Step();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        };
        // A fatal assertion leaves only this helper, not its caller, so SetUp and the test check
        // the awaited state again after calling it.
        ASSERT_TRUE(engine::test::WaitUntil(done, frame, std::chrono::seconds(20))) << "the awaited state never came";
    }

    engine::test::LoopbackServer server;
    std::string png;
    std::atomic<int> downloads{0};
};
}  // namespace

TEST_F(Thumbnails, AThemeNotDownloadedShowsTheDefaultUntilItsThumbnailArrivesByUrl) {
    ThemeData& food = *game.themeManager->GetThemeData("tilvo.theme.food");
    // The address and the flag are set before the screen opens, so the entry is built for a theme
    // still to be downloaded.
    food.thumbnail = Url("/thumb.png");
    food.downloaded = false;
    log.Clear();
    game.gameManager->OnClickMainMenuPlay();
    SelectionScreen2& selection = *game.selection;
    ASSERT_EQ(selection.ActiveThemes, std::vector<std::string>{"tilvo.theme.food"});
    const engine::UiImage& image = *selection.themesScrollableContent->GetGameObject().Child(0).FindChild("Image")->GetComponent<engine::UiImage>();
    EXPECT_EQ(image.texture, nullptr);  // what it renders: its default texture
    EXPECT_EQ(image.defaultTexture, selection.DefaultThumbnail);

    // Waiting for needRefresh to clear as well lets a pending refresh finish, so a second download
    // it might cause would show up in the count below.
    RunUntil([&] { return image.texture && !selection.needRefresh; });
    ASSERT_NE(image.texture, nullptr);
    EXPECT_EQ(image.texture->Width(), 16);
    EXPECT_TRUE(log.Contains("Setting texture for image/picture from " + Url("/thumb.png")));
    EXPECT_EQ(downloads, 1);  // the refreshes wait on the same download or hit the cache
}
