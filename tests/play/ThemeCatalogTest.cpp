#include "PlayFixture.h"

#include "app/Screenshot.h"
#include "engine/services/AssetLoader.h"
#include "themes/ThemeManager.h"

#include <fstream>

using namespace tilvo;
using namespace tilvo::testing;
using engine::LogCapture;

namespace {
// A content folder with asset groups as the content build writes them.
void WriteGroup(const std::filesystem::path& root, const std::string& label,
                const std::vector<std::pair<std::string, int>>& themes) {
    const auto group = root / "themes" / label;
    nlohmann::json index{{"label", label}, {"assets", nlohmann::json::array()}};
    for (const auto& [id, pictures] : themes) {
        const std::string asset = id.substr(id.rfind('.') + 1) + "-asset";
        std::filesystem::create_directories(group / asset);
        nlohmann::json manifest{{"themeId", id}, {"name", asset}, {"description", "d"}, {"pictures", nlohmann::json::array()}, {"thumbnail", "00.png"}};
        for (int i = 0; i < pictures; ++i) {
            const std::string file = std::to_string(i) + ".png";
            std::string why;
            ASSERT_TRUE(SavePng(GenerateTestPicture(i, 4), (group / asset / file).string(), why)) << why;
            manifest["pictures"].push_back(file);
        }
        std::filesystem::copy_file(group / asset / "0.png", group / asset / "00.png", std::filesystem::copy_options::overwrite_existing);
        std::ofstream(group / asset / "theme.json") << manifest.dump();
        index["assets"].push_back(asset);
    }
    std::ofstream(group / "index.json") << index.dump();
}
}  // namespace

class ThemeCatalog : public PlayFixture {
protected:
    void SetUp() override {
        PlayFixture::SetUp();
        content = FreshFolder("tilvo-content");
        WriteGroup(content, "builtin", {{"tilvo.theme.zoo", 12}, {"tilvo.theme.big", 27}});
        loader = std::make_unique<engine::AssetLoader>(player->GetScene(), content);
        catalog = game.themeManager;
        GetThemes().clear();  // the fixture's own test theme is not part of this catalogue
    }
    void TearDown() override {
        loader.reset();
        std::filesystem::remove_all(content);
        PlayFixture::TearDown();
    }
    std::vector<ThemeData>& GetThemes() { return SaveManager::Current().GetLocalData().Themes; }
    void Collect() {
        catalog->CollectThemes();
        // Generous: the pictures decode on a worker thread, which a loaded machine may delay.
        for (int i = 0; i < 10000 && loader->Busy(); ++i) {
            player->Step();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_FALSE(loader->Busy());
    }

    std::filesystem::path content;
    std::unique_ptr<engine::AssetLoader> loader;
    ThemeManager* catalog = nullptr;
};

TEST_F(ThemeCatalog, FirstStartWithoutNetworkHoldsTheBuiltInGroup) {
    LogCapture log;
    Collect();
    ASSERT_EQ(GetThemes().size(), 2u);
    for (const ThemeData& theme : GetThemes()) {
        EXPECT_TRUE(theme.downloaded);
        EXPECT_FALSE(theme.inServerList);
        EXPECT_TRUE(theme.thumbnail.empty());
        EXPECT_NE(theme.GetThumbnailTexture(), nullptr);
    }
    EXPECT_EQ(catalog->GetThemeData("tilvo.theme.zoo")->name, "zoo-asset");
    EXPECT_EQ(catalog->GetThemeData("tilvo.theme.zoo")->pictureCount, 12);
    EXPECT_EQ(catalog->GetThemeSO("tilvo.theme.big")->PictureCount(), 27);
    EXPECT_TRUE(log.Contains("THEMEMGR Remote Theme builtin/tilvo.theme.zoo loaded"));
    EXPECT_TRUE(log.Contains("THEMEMGR SO Adding tilvo.theme.zoo to local data..."));

    Collect();  // a second load updates the records and keeps one label
    EXPECT_EQ(GetThemes().size(), 2u);
    EXPECT_EQ(SaveManager::Current().GetLocalData().ThemeLabels, std::vector<std::string>{"builtin"});
    EXPECT_TRUE(log.Contains("tilvo.theme.zoo Updating from SO..."));
}

TEST_F(ThemeCatalog, ValidThemesHaveEnoughPicturesForTheBoardInAscendingOrder) {
    Collect();
    const auto small = MakeCubeBoard("s", "S", "Normal", 2, 2);
    const auto large = MakeCubeBoard("l", "L", "Expert", 3, 3);
    LogCapture log;
    EXPECT_EQ(catalog->GetValidThemes(*small, "Unlimited"), (std::vector<std::string>{"tilvo.theme.big", "tilvo.theme.zoo"}));
    EXPECT_EQ(catalog->GetValidThemes(*large, "Relaxed"), std::vector<std::string>{"tilvo.theme.big"});
    EXPECT_TRUE(log.Contains("THEMEMGR Theme tilvo.theme.zoo NOT HAVE enough pictures; board needs 27"));
    EXPECT_TRUE(log.Contains("THEMEMGR Theme tilvo.theme.zoo NOT enabled/received from server;"));

    EXPECT_EQ(catalog->GetThemeSO("tilvo.theme.none"), nullptr);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "THEMEMGR NO ThemeSO found for tilvo.theme.none"));
    EXPECT_FALSE(catalog->GetThemeName("tilvo.theme.none").has_value());
}

TEST_F(ThemeCatalog, AGroupThatDoesNotExistChangesNothing) {
    catalog->DownloadTheme("nowhere");
    for (int i = 0; i < 10000 && loader->Busy(); ++i) {
        player->Step();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(GetThemes().empty());
}
