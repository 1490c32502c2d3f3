#include "LoopbackServer.h"
#include "PlayFixture.h"

#include "app/Screenshot.h"
#include "backend/TilvoApi.h"
#include "engine/core/Services.h"
#include "engine/net/WebRequests.h"
#include "engine/services/AssetLoader.h"
#include "engine/ui/TextLabel.h"
#include "themes/ThemeManager.h"

#include <atomic>
#include <fstream>
#include <mutex>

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
        WriteGroup(content, "fresh", {{"tilvo.theme.kiwi", 30}});
        // The backend: its theme list is whatever the test sets.
        backend.Routes().Get("/themes", [this](const httplib::Request&, httplib::Response& res) {
            ++listRequests;
            std::lock_guard lock(listMutex);
            res.set_content(listBody, "application/json");
        });
        backend.Start();
        Attach();
        GetThemes().clear();  // the fixture's own test theme is not part of this catalogue
    }
    void TearDown() override {
        Detach();
        std::filesystem::remove_all(content);
        PlayFixture::TearDown();
    }
    // This run's asset loader and web requests, and the backend's address.
    void Attach() {
        loader = std::make_unique<engine::AssetLoader>(player->GetScene(), content);
        web = std::make_unique<engine::WebRequests>();
        engine::Services::Set<engine::WebRequests>(web.get());
        player->GetScene().AddFrameHook(engine::FramePhase::BeforeUpdate, [w = web.get()] { w->Poll(); });
        TilvoApi::Current().endPoint = backend.Url("");
        catalog = game.themeManager;
    }
    void Detach() {
        loader.reset();
        if (web) engine::Services::Clear<engine::WebRequests>(web.get());
        // The scene's hook still holds the pointer: the scene goes before it is used again.
    }
    // The next start of the app: the saves as written, a fresh scene, nothing loaded yet.
    void Restart() {
        loader.reset();
        StopScene();
        if (web) engine::Services::Clear<engine::WebRequests>(web.get());
        web.reset();
        SaveManager::ResetForTests();
        StartScene();
        Attach();
    }
    std::vector<ThemeData>& GetThemes() { return SaveManager::Current().GetLocalData().Themes; }
    std::vector<std::string>& Labels() { return SaveManager::Current().GetLocalData().ThemeLabels; }
    // Frames until no request is in flight, no group loads and nothing changed for a few frames:
    // a request's routine resumes a frame after its completion, and a merge starts loads.
    void Settle() {
        int quiet = 0;
        // Generous: the pictures decode on a worker thread, which a loaded machine may delay.
        for (int i = 0; i < 10000 && quiet < 3; ++i) {
            player->Step();
            quiet = (loader && loader->Busy()) || web->InFlight() > 0 ? 0 : quiet + 1;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_EQ(quiet, 3);
    }
    void Collect() {
        catalog->CollectThemes();
        Settle();
    }
    void ServeList(const std::vector<nlohmann::json>& themes) {
        std::lock_guard lock(listMutex);
        listBody = nlohmann::json{{"error", 0}, {"message", ""}, {"code", ""}, {"themes", nlohmann::json(themes)}}.dump();
    }
    void ServeBody(std::string body) {
        std::lock_guard lock(listMutex);
        listBody = std::move(body);
    }
    void ReceiveList() {
        catalog->RetrieveThemeList();
        Settle();
    }
    static nlohmann::json Item(const std::string& id, const std::string& label, int pictures, const std::string& name = "") {
        return {{"themeId", id},
                {"name", name.empty() ? id.substr(id.rfind('.') + 1) + " from server" : name},
                {"description", "listed"},
                {"thumbnail", "https://cdn.example/" + id + ".png"},
                {"label", label},
                {"pictureCount", pictures}};
    }
    // One line per record, every saved field: what a comparison of two catalogues needs.
    std::vector<std::string> Summary() {
        std::vector<std::string> out;
        for (const ThemeData& t : GetThemes())
            out.push_back(t.themeId + "|" + t.name + "|" + t.description + "|" + t.thumbnail + "|" + t.label + "|" +
                          std::to_string(t.pictureCount) + "|" + (t.downloaded ? "d" : "-") + (t.inServerList ? "s" : "-"));
        return out;
    }
    // The open message box's title and text; the box is closed. Empty when there is none.
    std::pair<std::string, std::string> TakeMessageBox() {
        auto* dialogs = player->GetScene().FindObjectOfType<DialogManager>();
        std::pair<std::string, std::string> texts;
        if (!dialogs || !dialogs->canvas) return texts;
        engine::GameObject& canvas = dialogs->canvas->GetGameObject();
        for (std::size_t i = 0; i < canvas.ChildCount(); ++i) {
            engine::GameObject& dialog = canvas.Child(i);
            engine::GameObject* title = dialog.ActiveSelf() ? dialog.Find("DialogPanel/Header/Title") : nullptr;
            engine::GameObject* message = dialog.ActiveSelf() ? dialog.Find("DialogPanel/Body/Message") : nullptr;
            if (!title || !message) continue;
            texts = {title->GetComponent<engine::TextLabel>()->Text(), message->GetComponent<engine::TextLabel>()->Text()};
        }
        CloseMessageBox();
        return texts;
    }
    // Where `line` first appears in the log, or -1.
    static int LineAt(const LogCapture& log, const std::string& line, int from = 0) {
        const auto texts = log.Texts();
        for (std::size_t i = static_cast<std::size_t>(from); i < texts.size(); ++i)
            if (texts[i] == line) return static_cast<int>(i);
        return -1;
    }

    std::filesystem::path content;
    engine::test::LoopbackServer backend;
    std::mutex listMutex;
    std::string listBody;
    std::atomic<int> listRequests{0};
    std::unique_ptr<engine::AssetLoader> loader;
    std::unique_ptr<engine::WebRequests> web;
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

// The installed pictures are not held encoded: each is read from its file when drawn, again
// after its pixels went to the GL, and one gone from the folder draws as nothing with a warning.
TEST_F(ThemeCatalog, BuiltInPicturesAreReadFromTheirFilesEachTimeTheyAreDrawn) {
    Collect();
    const auto theme = catalog->GetThemeSO("tilvo.theme.zoo");
    ASSERT_NE(theme, nullptr);
    ASSERT_EQ(theme->PictureCount(), 12);
    const engine::Image expected = GenerateTestPicture(3, 4);
    for (int pass = 0; pass < 2; ++pass) {
        const engine::Image& drawn = theme->Pictures[3]->Pixels();
        EXPECT_EQ(drawn.Width, expected.Width) << "pass " << pass;
        EXPECT_EQ(drawn.Rgba, expected.Rgba) << "pass " << pass;
        theme->Pictures[3]->ReleasePixels();
    }
    LogCapture log;
    std::filesystem::remove(content / "themes" / "builtin" / "zoo-asset" / "5.png");
    EXPECT_TRUE(theme->Pictures[5]->Pixels().Empty());
    EXPECT_TRUE(theme->Pictures[5]->Empty()) << "drawn as nothing from now on";
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "ASSETS picture no longer readable: " + (content / "themes" / "builtin" / "zoo-asset" / "5.png").string()));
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
    Collect();
    const auto before = Summary();
    ASSERT_EQ(before.size(), 2u);
    const auto labels = Labels();
    LogCapture log;
    catalog->DownloadTheme("nowhere");
    Settle();
    EXPECT_EQ(Summary(), before);
    EXPECT_EQ(Labels(), labels);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "ASSETS No asset group labelled nowhere"));
}

TEST_F(ThemeCatalog, AListArrivingAfterTheAssetsMakesTheRecordsAnewAndLoadsTheirGroupsAgain) {
    Collect();
    ASSERT_EQ(GetThemes().size(), 2u);
    ServeList({Item("tilvo.theme.zoo", "builtin", 12), Item("tilvo.theme.big", "builtin", 27)});
    LogCapture log;
    ReceiveList();
    EXPECT_EQ(Summary(), (std::vector<std::string>{
                             "tilvo.theme.zoo|zoo from server|listed|https://cdn.example/tilvo.theme.zoo.png|builtin|12|ds",
                             "tilvo.theme.big|big from server|listed|https://cdn.example/tilvo.theme.big.png|builtin|27|ds"}));
    EXPECT_NE(catalog->GetThemeData("tilvo.theme.zoo")->GetThumbnailTexture(), nullptr);
    // Dropped, made anew from the list (not updated, not downloaded), then the group loaded again.
    const int cleared = LineAt(log, "THEMEMGR Clearing current theme list...");
    const int made = LineAt(log, "THEMEMGR SRV Adding tilvo.theme.zoo to local data...", cleared);
    const int loaded = LineAt(log, "THEMEMGR Remote Theme builtin/tilvo.theme.zoo loaded", made);
    const int updated = LineAt(log, "tilvo.theme.zoo Updating from SO...", loaded);
    EXPECT_GE(cleared, 0);
    EXPECT_GT(made, cleared);
    EXPECT_GT(loaded, made);
    EXPECT_GT(updated, loaded);
    EXPECT_TRUE(log.Contains("THEMEMGR Retrieving themes from server..."));
    EXPECT_TRUE(log.Contains("Theme list retrieved"));
    EXPECT_TRUE(log.Contains("THEMEMGR Got theme tilvo.theme.zoo from server"));
    EXPECT_FALSE(log.Contains("tilvo.theme.zoo Updating from server..."));
}

TEST_F(ThemeCatalog, AListArrivingFirstIsUpdatedByTheAssetsAsTheyComeIn) {
    ServeList({Item("tilvo.theme.big", "builtin", 0), Item("tilvo.theme.zoo", "builtin", 12)});
    loader.reset();  // no group has arrived when the list does
    ReceiveList();
    EXPECT_EQ(Summary(), (std::vector<std::string>{
                             "tilvo.theme.big|big from server|listed|https://cdn.example/tilvo.theme.big.png|builtin|0|-s",
                             "tilvo.theme.zoo|zoo from server|listed|https://cdn.example/tilvo.theme.zoo.png|builtin|12|-s"}));
    EXPECT_EQ(catalog->GetThemeData("tilvo.theme.big")->GetThumbnailTexture(), nullptr);

    loader = std::make_unique<engine::AssetLoader>(player->GetScene(), content);
    LogCapture log;
    Collect();
    // The backend's records, in its order, with the backend's texts; the assets give counts and pictures.
    EXPECT_EQ(Summary(), (std::vector<std::string>{
                             "tilvo.theme.big|big from server|listed|https://cdn.example/tilvo.theme.big.png|builtin|27|ds",
                             "tilvo.theme.zoo|zoo from server|listed|https://cdn.example/tilvo.theme.zoo.png|builtin|12|ds"}));
    EXPECT_NE(catalog->GetThemeData("tilvo.theme.big")->GetThumbnailTexture(), nullptr);
    EXPECT_TRUE(log.Contains("THEMEMGR tilvo.theme.big FOUND in local data..."));
    EXPECT_FALSE(log.Contains("THEMEMGR SO Adding tilvo.theme.big to local data..."));
}

TEST_F(ThemeCatalog, BuiltInThemesTheBackendDoesNotListLeaveTheCatalogueUntilTheNextStart) {
    Collect();
    ServeList({Item("tilvo.theme.kiwi", "fresh", 30)});
    ReceiveList();
    EXPECT_FALSE(catalog->HasThemeData("tilvo.theme.big"));
    EXPECT_FALSE(catalog->HasThemeData("tilvo.theme.zoo"));
    ASSERT_NE(catalog->GetThemeSO("tilvo.theme.big"), nullptr);  // still registered
    EXPECT_EQ(catalog->GetValidThemes(*MakeCubeBoard("s", "S", "Normal", 2, 2), "Relaxed"), std::vector<std::string>{"tilvo.theme.kiwi"});

    Restart();
    TilvoApi::Current().endPoint = engine::test::LoopbackServer::UnusedUrl("");  // the list does not arrive this time
    LogCapture log;
    Collect();
    catalog->RetrieveThemeList();
    Settle();
    TakeMessageBox();
    ASSERT_TRUE(catalog->HasThemeData("tilvo.theme.big"));
    const ThemeData& big = *catalog->GetThemeData("tilvo.theme.big");
    EXPECT_TRUE(big.downloaded);
    EXPECT_FALSE(big.inServerList);
    EXPECT_EQ(big.name, "big-asset");
    EXPECT_TRUE(log.Contains("THEMEMGR SO Adding tilvo.theme.big to local data..."));
    EXPECT_TRUE(catalog->GetThemeData("tilvo.theme.kiwi")->inServerList);  // kept from the last run

    // When the list names another theme of the same group, that group is loaded again and its
    // unlisted theme comes straight back as a record of its data asset alone.
    TilvoApi::Current().endPoint = backend.Url("");
    ServeList({Item("tilvo.theme.zoo", "builtin", 12)});
    ReceiveList();
    ASSERT_TRUE(catalog->HasThemeData("tilvo.theme.big"));
    EXPECT_FALSE(catalog->GetThemeData("tilvo.theme.big")->inServerList);
    EXPECT_TRUE(catalog->GetThemeData("tilvo.theme.zoo")->inServerList);
}

TEST_F(ThemeCatalog, AThemeUnderANewLabelIsDownloadedOnceItsGroupLoadedAndLoadedFirstThingAtTheNextStart) {
    Collect();
    ServeList({Item("tilvo.theme.zoo", "builtin", 12), Item("tilvo.theme.kiwi", "fresh", 30)});
    ReceiveList();
    ASSERT_TRUE(catalog->HasThemeData("tilvo.theme.kiwi"));
    EXPECT_TRUE(catalog->GetThemeData("tilvo.theme.kiwi")->downloaded);
    EXPECT_NE(catalog->GetThemeSO("tilvo.theme.kiwi"), nullptr);
    EXPECT_EQ(Labels(), (std::vector<std::string>{"builtin", "fresh"}));

    Restart();
    const int asked = listRequests;
    LogCapture log;
    Collect();  // before any list
    EXPECT_EQ(listRequests, asked);
    EXPECT_TRUE(log.Contains("THEMEMGR Remote Theme fresh/tilvo.theme.kiwi loaded"));
    ASSERT_NE(catalog->GetThemeSO("tilvo.theme.kiwi"), nullptr);
    EXPECT_TRUE(catalog->GetThemeData("tilvo.theme.kiwi")->downloaded);
    EXPECT_EQ(Labels(), (std::vector<std::string>{"builtin", "fresh"}));  // loading again adds nothing
}

TEST_F(ThemeCatalog, TheLabelListHoldsEachLabelOnceAndAlwaysBuiltIn) {
    Labels() = {"fresh"};  // a save from before "builtin" was recorded
    Collect();
    Collect();
    catalog->AddThemeLabel("fresh");
    EXPECT_EQ(Labels(), (std::vector<std::string>{"fresh", "builtin"}));
    EXPECT_TRUE(catalog->HasThemeData("tilvo.theme.kiwi"));
}

TEST_F(ThemeCatalog, ARepeatedIdUpdatesTheFirstRecordAndPictureCountsFollowTheirRules) {
    // zoo: made with 0 pictures, takes the repeat's 40. big: made with 5, keeps it against 99.
    ServeList({Item("tilvo.theme.zoo", "builtin", 0), Item("tilvo.theme.big", "builtin", 5),
               Item("tilvo.theme.zoo", "fresh", 40, "zoo again"), Item("tilvo.theme.big", "builtin", 99, "big again")});
    loader.reset();
    LogCapture log;
    ReceiveList();
    EXPECT_EQ(Summary(), (std::vector<std::string>{
                             "tilvo.theme.zoo|zoo again|listed|https://cdn.example/tilvo.theme.zoo.png|fresh|40|-s",
                             "tilvo.theme.big|big again|listed|https://cdn.example/tilvo.theme.big.png|builtin|5|-s"}));
    EXPECT_TRUE(log.Contains("tilvo.theme.zoo Updating from server..."));
    EXPECT_TRUE(log.Contains("tilvo.theme.big Updating from server..."));

    // Loading the asset always sets the count, whatever the record had.
    loader = std::make_unique<engine::AssetLoader>(player->GetScene(), content);
    Collect();
    EXPECT_EQ(catalog->GetThemeData("tilvo.theme.zoo")->pictureCount, 12);
    EXPECT_EQ(catalog->GetThemeData("tilvo.theme.big")->pictureCount, 27);
}

TEST_F(ThemeCatalog, AFailedOrEmptyListLeavesTheCatalogueAsItWas) {
    Collect();
    ServeList({Item("tilvo.theme.zoo", "builtin", 12)});
    ReceiveList();  // one record from the backend, one not listed: both kinds must stay as they are
    Collect();
    const auto before = Summary();
    ASSERT_EQ(before.size(), 2u);
    struct Case {
        const char* what;
        std::string body;  // empty: the backend cannot be reached
        bool box;
        bool warning;
    };
    const Case cases[] = {
        {"unreachable", "", true, false},
        {"an answer reporting an error", R"({"error":1,"message":"down","code":"X"})", true, false},
        {"not JSON", "<html>", true, false},
        {"an empty list", R"({"error":0,"message":"","code":"","themes":[]})", false, true},
        {"no list", R"({"error":0,"message":"","code":""})", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TilvoApi::Current().endPoint = c.body.empty() ? engine::test::LoopbackServer::UnusedUrl("") : backend.Url("");
        ServeBody(c.body);
        LogCapture log;
        ReceiveList();
        EXPECT_EQ(Summary(), before);
        EXPECT_FALSE(log.Contains("THEMEMGR Clearing current theme list..."));
        const auto box = TakeMessageBox();
        if (c.box) {
            EXPECT_EQ(box, (std::pair<std::string, std::string>{"ERROR", "Failed to connect to the server.\nPlease try again later."}));
            EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Failed to retrieve theme list"));
        } else {
            EXPECT_EQ(box.first, "");
        }
        EXPECT_EQ(log.Contains(engine::LogLevel::Warning, "THEMEMGR NO themes in response from server..."), c.warning);
    }
}

TEST_F(ThemeCatalog, ALongListIsCutMergedInMemoryAndWrittenOnceAskingForAFewGroups) {
    // 2,000 themes, each in a group of its own: within the reply's limits, far beyond any catalogue.
    constexpr std::size_t LISTED = 2'000;
    std::vector<nlohmann::json> themes;
    for (std::size_t i = 0; i < LISTED; ++i) themes.push_back(Item("tilvo.theme.t" + std::to_string(i), "g" + std::to_string(i), 12));
    ServeList(themes);
    LogCapture log;
    ReceiveList();
    ASSERT_EQ(GetThemes().size(), ThemeManager::MAX_THEMES);
    for (std::size_t i = 0; i < GetThemes().size(); ++i) EXPECT_EQ(GetThemes()[i].themeId, "tilvo.theme.t" + std::to_string(i));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "THEMEMGR The server listed 2000 themes; taking the first 128"));
    EXPECT_TRUE(log.Contains("THEMEMGR Clearing current theme list..."));
    EXPECT_EQ(log.Count("THEMEMGR Got theme tilvo.theme.t127 from server"), 1);
    EXPECT_EQ(log.Count("THEMEMGR Got theme tilvo.theme.t128 from server"), 0);
    EXPECT_EQ(log.Count("SaveManager saving tilvo local"), 1) << "one write for the whole list";
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "THEMEMGR The server's themes name 128 asset groups; asking for the first 16"));
    int asked = 0;
    for (const std::string& line : log.Texts()) asked += line.starts_with("ASSETS No asset group labelled g") ? 1 : 0;
    EXPECT_EQ(asked, static_cast<int>(ThemeManager::MAX_GROUPS));

    // What was written is what the next start reads (with the fixture's own theme after it).
    const auto merged = Summary();
    Restart();
    const auto read = Summary();
    ASSERT_GE(read.size(), merged.size());
    EXPECT_EQ(std::vector<std::string>(read.begin(), read.begin() + static_cast<std::ptrdiff_t>(merged.size())), merged);
}
