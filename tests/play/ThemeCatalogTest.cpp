#include "../persistence/FileReplacements.h"
#include "LoopbackServer.h"
#include "PlayFixture.h"

#include "app/Screenshot.h"
#include "backend/TilvoApi.h"
#include "engine/core/Services.h"
#include "engine/net/WebRequests.h"
#include "engine/services/AssetLoader.h"
#include "engine/ui/TextLabel.h"
#include "model/GameStats.h"
#include "persistence/UserData.h"
#include "screens/SelectionScreen2.h"
#include "stats/GameStatsManager.h"
#include "themes/ThemeManager.h"
#include "ui/ScreenManager.h"
#include "ui/UIPanel.h"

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
    // Gives themes/<label>/index.json naming the assets, and beside it one folder per asset with
    // its pictures and theme.json.
    const auto group = root / "themes" / label;
    nlohmann::json index{{"label", label}, {"assets", nlohmann::json::array()}};
    for (const auto& [id, pictures] : themes) {
        // The part after the last dot names the asset: "tilvo.theme.zoo" becomes "zoo-asset". An
        // id without a dot is used whole, since npos + 1 is 0.
        const std::string asset = id.substr(id.rfind('.') + 1) + "-asset";
        std::filesystem::create_directories(group / asset);
        nlohmann::json manifest{{"themeId", id}, {"name", asset}, {"description", "d"}, {"pictures", nlohmann::json::array()}, {"thumbnail", "00.png"}};
        for (int i = 0; i < pictures; ++i) {
            const std::string file = std::to_string(i) + ".png";
            std::string why;
            // A failed ASSERT returns from this helper only, which therefore has to return void;
            // the caller carries on.
            ASSERT_TRUE(SavePng(GenerateTestPicture(i, 4), (group / asset / file).string(), why)) << why;
            manifest["pictures"].push_back(file);
        }
        // The thumbnail is a copy of the first picture under its own name and is not listed in
        // "pictures", so it does not raise the count. A theme needs at least one picture here, as
        // copy_file throws when 0.png is missing.
        std::filesystem::copy_file(group / asset / "0.png", group / asset / "00.png", std::filesystem::copy_options::overwrite_existing);
        // The temporary stream closes at the end of the statement, so the manifest is completely
        // written before anything reads it.
        std::ofstream(group / asset / "theme.json") << manifest.dump();
        index["assets"].push_back(asset);
    }
    std::ofstream(group / "index.json") << index.dump();
}
}  // namespace

// Adds content on disk and a backend to the composed scene. The loader and the catalogue pointer
// belong to one run of the scene and are renewed by Attach after each start.
class ThemeCatalog : public PlayFixture {
protected:
    // The base goes first: Attach needs its player and its composed game.
    void SetUp() override {
        PlayFixture::SetUp();
        content = FreshFolder("tilvo-content");
        // The counts are chosen against the boards used below: 12 is enough for the 2 by 2 cube
        // but not for the 3 by 3 one, which needs 27.
        WriteGroup(content, "builtin", {{"tilvo.theme.zoo", 12}, {"tilvo.theme.big", 27}});
        WriteGroup(content, "fresh", {{"tilvo.theme.kiwi", 30}});
        // The backend: its theme list is whatever the test sets.
        backend.Routes().Get("/themes", [this](const httplib::Request&, httplib::Response& res) {
            // The handler runs on a server thread while the test thread changes the answer, hence
            // the atomic counter and the lock around the body.
            ++listRequests;
            std::lock_guard lock(listMutex);
            res.set_content(listBody, "application/json");
        });
        backend.Start();
        Attach();
        GetThemes().clear();  // the fixture's own test theme is not part of this catalogue
    }
    void TearDown() override {
        // Detach leaves the web requests object alive; it is destroyed with the fixture, after the
        // base has stopped the scene whose hook points to it.
        Detach();
        std::filesystem::remove_all(content);
        PlayFixture::TearDown();
    }
    // This run's asset loader and web requests, and the backend's address.
    void Attach() {
        loader = std::make_unique<engine::AssetLoader>(player->GetScene(), content);
        web = std::make_unique<engine::WebRequests>();
        engine::Services::Set<engine::WebRequests>(web.get());
        // The hook keeps a raw pointer and polls it each frame, so the requests object must
        // outlive the last frame of this scene.
        player->GetScene().AddFrameHook(engine::FramePhase::BeforeUpdate, [w = web.get()] { w->Poll(); });
        TilvoApi::Current().endPoint = backend.Url("");
        // Borrowed from the scene: the pointer is stale after StopScene until the next Attach.
        catalog = game.themeManager;
    }
    void Detach() {
        loader.reset();
        if (web) engine::Services::Clear<engine::WebRequests>(web.get());
        // The scene's hook still holds the pointer: the scene goes before it is used again.
    }
    // The next start of the app: the saves as written, a fresh scene, nothing loaded yet.
    void Restart() {
        // The order matters: the loader was built on the scene and goes before it, while the web
        // requests go after it because the scene's frame hook still points to them. The data
        // folder is not emptied, so records and labels written by the old run are found by the new
        // one.
        loader.reset();
        StopScene();
        if (web) engine::Services::Clear<engine::WebRequests>(web.get());
        web.reset();
        SaveManager::ResetForTests();
        StartScene();
        Attach();
    }
    // A reference into the live save data, so changes through it change the catalogue. It must not
    // be kept across Restart, which resets the save manager.
    std::vector<ThemeData>& GetThemes() { return SaveManager::Current().GetLocalData().Themes; }
    std::vector<std::string>& Labels() { return SaveManager::Current().GetLocalData().ThemeLabels; }
    // Frames until no request is in flight, no group loads and nothing changed for a few frames:
    // a request's routine resumes a frame after its completion, and a merge starts loads.
    void Settle() {
        int quiet = 0;
        // Generous: the pictures decode on a worker thread, which a loaded machine may delay.
        for (int i = 0; i < 10000 && quiet < 3; ++i) {
            player->Step();
            // Counts quiet frames in a row; a single busy frame starts again at 0. The loader may
            // be null, since some tests drop it to keep the groups from arriving.
            quiet = (loader && loader->Busy()) || web->InFlight() > 0 ? 0 : quiet + 1;
            // Gives the worker and server threads time to run. With 10000 rounds the wait lasts at
            // least ten seconds before it gives up.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Fails when the rounds ran out while something was still busy. It ends only this helper,
        // not the test that called it.
        ASSERT_EQ(quiet, 3);
    }
    void Collect() {
        catalog->CollectThemes();
        Settle();
    }
    void ServeList(const std::vector<nlohmann::json>& themes) {
        std::lock_guard lock(listMutex);
        // The envelope of a successful answer: error 0 and the themes as an array.
        listBody = nlohmann::json{{"error", 0}, {"message", ""}, {"code", ""}, {"themes", nlohmann::json(themes)}}.dump();
    }
    // Takes the answer as raw text, for bodies that are not a proper list.
    void ServeBody(std::string body) {
        std::lock_guard lock(listMutex);
        listBody = std::move(body);
    }
    // The request is only started by the first call; its answer is handled during the frames that
    // Settle runs. A message box opened by a failure stays open for TakeMessageBox.
    void ReceiveList() {
        catalog->RetrieveThemeList();
        Settle();
    }
    static nlohmann::json Item(const std::string& id, const std::string& label, int pictures, const std::string& name = "") {
        // The default name tells the sources apart: for "tilvo.theme.zoo" the backend says "zoo
        // from server", while the asset on disk is named "zoo-asset".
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
        // The last field holds the two flags: "ds" is downloaded and listed by the server, "d-"
        // comes from assets alone, "-s" is listed but not downloaded. Records keep their catalogue
        // order, so comparing summaries checks the order too.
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
            // An inactive dialog yields null for both labels and is skipped, so a box that was
            // closed earlier is not reported again.
            engine::GameObject* title = dialog.ActiveSelf() ? dialog.Find("DialogPanel/Header/Title") : nullptr;
            engine::GameObject* message = dialog.ActiveSelf() ? dialog.Find("DialogPanel/Body/Message") : nullptr;
            if (!title || !message) continue;
            texts = {title->GetComponent<engine::TextLabel>()->Text(), message->GetComponent<engine::TextLabel>()->Text()};
        }
        // The texts are copied before this, as closing the box runs frames in which the dialog may
        // go away.
        CloseMessageBox();
        return texts;
    }
    // Where `line` first appears in the log, or -1.
    static int LineAt(const LogCapture& log, const std::string& line, int from = 0) {
        const auto texts = log.Texts();
        // The search includes `from` itself. Passing on a -1 from an earlier miss turns into a
        // huge index, so the loop does not run and the result is -1 again: a chain of searches
        // stays missed after its first miss.
        for (std::size_t i = static_cast<std::size_t>(from); i < texts.size(); ++i)
            if (texts[i] == line) return static_cast<int>(i);
        return -1;
    }

    std::filesystem::path content;
    engine::test::LoopbackServer backend;
    std::mutex listMutex;
    // Read by the server's handler and written by the test, both under listMutex.
    std::string listBody;
    std::atomic<int> listRequests{0};
    std::unique_ptr<engine::AssetLoader> loader;
    // The service registry and the scene's frame hook hold this object by raw pointer.
    std::unique_ptr<engine::WebRequests> web;
    ThemeManager* catalog = nullptr;
};

TEST_F(ThemeCatalog, FirstStartWithoutNetworkHoldsTheBuiltInGroup) {
    // No list has been received here, so the records are made from the assets alone: downloaded,
    // but not in the server's list.
    LogCapture log;
    Collect();
    ASSERT_EQ(GetThemes().size(), 2u);
    for (const ThemeData& theme : GetThemes()) {
        EXPECT_TRUE(theme.downloaded);
        EXPECT_FALSE(theme.inServerList);
        // The thumbnail field is the address given by the backend and stays empty without one; the
        // texture comes from the asset all the same.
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
    // The same arguments WriteGroup used for picture 3. PNG is lossless, so the pixels can be
    // compared exactly.
    const engine::Image expected = GenerateTestPicture(3, 4);
    for (int pass = 0; pass < 2; ++pass) {
        const engine::Image& drawn = theme->Pictures[3]->Pixels();
        EXPECT_EQ(drawn.Width, expected.Width) << "pass " << pass;
        EXPECT_EQ(drawn.Rgba, expected.Rgba) << "pass " << pass;
        // Dropping the pixels forces the second pass to read the file again; without it that pass
        // could be served from memory.
        theme->Pictures[3]->ReleasePixels();
    }
    LogCapture log;
    std::filesystem::remove(content / "themes" / "builtin" / "zoo-asset" / "5.png");
    // Pixels() has to come before Empty(): the failed read is what turns the picture into an empty
    // one.
    EXPECT_TRUE(theme->Pictures[5]->Pixels().Empty());
    EXPECT_TRUE(theme->Pictures[5]->Empty()) << "drawn as nothing from now on";
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "ASSETS picture no longer readable: " + (content / "themes" / "builtin" / "zoo-asset" / "5.png").string()));
}

TEST_F(ThemeCatalog, ValidThemesHaveEnoughPicturesForTheBoardInAscendingOrder) {
    Collect();
    // A cube has six faces, so 2 by 2 makes 24 pieces or 12 pairs, and 3 by 3 makes 54 pieces or
    // 27 pairs. Each pair takes one picture.
    const auto small = MakeCubeBoard("s", "S", "Normal", 2, 2);
    const auto large = MakeCubeBoard("l", "L", "Expert", 3, 3);
    LogCapture log;
    // The group names zoo before big, so this result shows the sorting by id. Neither theme is in
    // a server list, which does not keep a downloaded theme out.
    EXPECT_EQ(catalog->GetValidThemes(*small, "Unlimited"), (std::vector<std::string>{"tilvo.theme.big", "tilvo.theme.zoo"}));
    EXPECT_EQ(catalog->GetValidThemes(*large, "Relaxed"), std::vector<std::string>{"tilvo.theme.big"});
    EXPECT_TRUE(log.Contains("THEMEMGR Theme tilvo.theme.zoo NOT HAVE enough pictures; board needs 27"));
    EXPECT_TRUE(log.Contains("THEMEMGR Theme tilvo.theme.zoo NOT enabled/received from server;"));

    // An unknown id is answered with null and a warning, and its name with an empty optional.
    EXPECT_EQ(catalog->GetThemeSO("tilvo.theme.none"), nullptr);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "THEMEMGR NO ThemeSO found for tilvo.theme.none"));
    EXPECT_FALSE(catalog->GetThemeName("tilvo.theme.none").has_value());
}

TEST_F(ThemeCatalog, AGroupThatDoesNotExistChangesNothing) {
    Collect();
    const auto before = Summary();
    // Makes sure there is something to lose; two empty summaries would compare equal as well.
    ASSERT_EQ(before.size(), 2u);
    // Plain auto copies the list although Labels() returns a reference. With a reference the check
    // below would compare the list with itself.
    const auto labels = Labels();
    LogCapture log;
    catalog->DownloadTheme("nowhere");
    Settle();
    EXPECT_EQ(Summary(), before);
    EXPECT_EQ(Labels(), labels);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "ASSETS No asset group labelled nowhere"));
}

TEST_F(ThemeCatalog, AListArrivingAfterTheAssetsMakesTheRecordsAnewMarkedFromTheLoadedAssetsInOneWrite) {
    Collect();
    ASSERT_EQ(GetThemes().size(), 2u);
    ServeList({Item("tilvo.theme.zoo", "builtin", 12), Item("tilvo.theme.big", "builtin", 27)});
    FileReplacements replaced(SaveManager::Current().GetSaveFolder());
    ASSERT_TRUE(replaced.Watching());
    LogCapture log;
    ReceiveList();
    EXPECT_EQ(Summary(), (std::vector<std::string>{
                             "tilvo.theme.zoo|zoo from server|listed|https://cdn.example/tilvo.theme.zoo.png|builtin|12|ds",
                             "tilvo.theme.big|big from server|listed|https://cdn.example/tilvo.theme.big.png|builtin|27|ds"}));
    EXPECT_NE(catalog->GetThemeData("tilvo.theme.zoo")->GetThumbnailTexture(), nullptr);
    // Dropped, made anew from the list (not updated) and marked from the asset already here; the
    // group is not loaded again, and the catalogue is written once.
    const int cleared = LineAt(log, "THEMEMGR Clearing current theme list...");
    const int made = LineAt(log, "THEMEMGR SRV Adding tilvo.theme.zoo to local data...", cleared);
    const int updated = LineAt(log, "tilvo.theme.zoo Updating from SO...", made);
    EXPECT_GE(cleared, 0);
    EXPECT_GT(made, cleared);
    EXPECT_GT(updated, made);
    EXPECT_FALSE(log.Contains("THEMEMGR Remote Theme builtin/tilvo.theme.zoo loaded"));
    EXPECT_EQ(replaced.Count("tilvo.local.save"), 1);
    EXPECT_TRUE(log.Contains("THEMEMGR Retrieving themes from server..."));
    EXPECT_TRUE(log.Contains("Theme list retrieved"));
    EXPECT_TRUE(log.Contains("THEMEMGR Got theme tilvo.theme.zoo from server"));
    EXPECT_FALSE(log.Contains("tilvo.theme.zoo Updating from server..."));
}

TEST_F(ThemeCatalog, AListArrivingFirstIsUpdatedByTheAssetsAsTheyComeIn) {
    // Listed in the opposite order to the group on disk, and big with a count of 0, so that it
    // shows which source decides order and count.
    ServeList({Item("tilvo.theme.big", "builtin", 0), Item("tilvo.theme.zoo", "builtin", 12)});
    // With no loader the records keep what the list said: not downloaded, and big still at 0
    // pictures.
    loader.reset();  // no group has arrived when the list does
    ReceiveList();
    EXPECT_EQ(Summary(), (std::vector<std::string>{
                             "tilvo.theme.big|big from server|listed|https://cdn.example/tilvo.theme.big.png|builtin|0|-s",
                             "tilvo.theme.zoo|zoo from server|listed|https://cdn.example/tilvo.theme.zoo.png|builtin|12|-s"}));
    EXPECT_EQ(catalog->GetThemeData("tilvo.theme.big")->GetThumbnailTexture(), nullptr);

    loader = std::make_unique<engine::AssetLoader>(player->GetScene(), content);
    LogCapture log;
    // The groups now arrive for records that exist. They are found by id and updated in place, so
    // big goes from 0 to 27 pictures and from "-s" to "ds" while the backend's name and order
    // stay.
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

    // When the list names another theme of the same group, the unlisted theme leaves again (its
    // asset stays registered) and the listed one, here already, is playable at once.
    TilvoApi::Current().endPoint = backend.Url("");
    ServeList({Item("tilvo.theme.zoo", "builtin", 12)});
    ReceiveList();
    EXPECT_FALSE(catalog->HasThemeData("tilvo.theme.big"));
    EXPECT_NE(catalog->GetThemeSO("tilvo.theme.big"), nullptr);
    ASSERT_TRUE(catalog->HasThemeData("tilvo.theme.zoo"));
    EXPECT_TRUE(catalog->GetThemeData("tilvo.theme.zoo")->inServerList);
    EXPECT_TRUE(catalog->GetThemeData("tilvo.theme.zoo")->downloaded);
}

TEST_F(ThemeCatalog, AStartWithNothingNewLoadsEachGroupOnceAndWritesNoCatalogue) {
    // The composition's own theme is listed too, so a start changes nothing the list does not.
    const std::vector<nlohmann::json> listed{Item("tilvo.theme.zoo", "builtin", 12), Item("tilvo.theme.big", "builtin", 27),
                                             Item("tilvo.theme.kiwi", "fresh", 30), Item("tilvo.theme.food", "builtin", 48)};
    ServeList(listed);
    Collect();
    ReceiveList();
    const auto first = Summary();
    ASSERT_EQ(first.size(), listed.size());
    for (const std::string& record : first) EXPECT_TRUE(record.ends_with("|ds")) << record;

    Restart();
    FileReplacements replaced(SaveManager::Current().GetSaveFolder());
    ASSERT_TRUE(replaced.Watching());
    LogCapture log;
    // As the game starts: the groups and the list asked for together, whichever comes first.
    catalog->CollectThemes();
    catalog->RetrieveThemeList();
    Settle();
    EXPECT_EQ(Summary(), first);
    for (const char* line : {"THEMEMGR Remote Theme builtin/tilvo.theme.zoo loaded", "THEMEMGR Remote Theme builtin/tilvo.theme.big loaded",
                                    "THEMEMGR Remote Theme fresh/tilvo.theme.kiwi loaded"})
        EXPECT_EQ(log.Count(line), 1) << line;
    EXPECT_EQ(replaced.Count("tilvo.local.save"), 0);
}

TEST_F(ThemeCatalog, AThemeUnderANewLabelIsDownloadedOnceItsGroupLoadedAndLoadedFirstThingAtTheNextStart) {
    Collect();
    ServeList({Item("tilvo.theme.zoo", "builtin", 12), Item("tilvo.theme.kiwi", "fresh", 30)});
    // No Collect is needed for kiwi: the list introduces the label "fresh", and its group is
    // loaded while ReceiveList settles.
    ReceiveList();
    ASSERT_TRUE(catalog->HasThemeData("tilvo.theme.kiwi"));
    EXPECT_TRUE(catalog->GetThemeData("tilvo.theme.kiwi")->downloaded);
    EXPECT_NE(catalog->GetThemeSO("tilvo.theme.kiwi"), nullptr);
    EXPECT_EQ(Labels(), (std::vector<std::string>{"builtin", "fresh"}));

    Restart();
    // A snapshot of the counter, taken after the restart, so that the check below covers Collect
    // alone.
    const int asked = listRequests;
    LogCapture log;
    Collect();  // before any list
    EXPECT_EQ(listRequests, asked);
    // The group is loaded from the saved label "fresh", without asking the backend.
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
    // "builtin" is appended behind the label that was already there. The second Collect and the
    // explicit AddThemeLabel find their labels present and add nothing.
    EXPECT_EQ(Labels(), (std::vector<std::string>{"fresh", "builtin"}));
    EXPECT_TRUE(catalog->HasThemeData("tilvo.theme.kiwi"));
}

TEST_F(ThemeCatalog, ARepeatedIdUpdatesTheFirstRecordAndPictureCountsFollowTheirRules) {
    // zoo: made with 0 pictures, takes the repeat's 40. big: made with 5, keeps it against 99.
    ServeList({Item("tilvo.theme.zoo", "builtin", 0), Item("tilvo.theme.big", "builtin", 5),
               Item("tilvo.theme.zoo", "fresh", 40, "zoo again"), Item("tilvo.theme.big", "builtin", 99, "big again")});
    // Without a loader no asset can overwrite the counts, so the summary shows what the list alone
    // produced.
    loader.reset();
    LogCapture log;
    ReceiveList();
    // Four items give two records, each in the place of its first mention. The repeat replaces
    // name and label, but a count only when the record had 0: zoo goes from 0 to 40, big stays at
    // 5 and not 99.
    EXPECT_EQ(Summary(), (std::vector<std::string>{
                             "tilvo.theme.zoo|zoo again|listed|https://cdn.example/tilvo.theme.zoo.png|fresh|40|-s",
                             "tilvo.theme.big|big again|listed|https://cdn.example/tilvo.theme.big.png|builtin|5|-s"}));
    EXPECT_TRUE(log.Contains("tilvo.theme.zoo Updating from server..."));
    EXPECT_TRUE(log.Contains("tilvo.theme.big Updating from server..."));

    // Loading the asset always sets the count, whatever the record had.
    loader = std::make_unique<engine::AssetLoader>(player->GetScene(), content);
    Collect();
    // Down from 40 to the 12 pictures on disk. The record's label is "fresh" by now, yet the asset
    // comes from the "builtin" group: the two are matched by id.
    EXPECT_EQ(catalog->GetThemeData("tilvo.theme.zoo")->pictureCount, 12);
    EXPECT_EQ(catalog->GetThemeData("tilvo.theme.big")->pictureCount, 27);
}

TEST_F(ThemeCatalog, AFailedOrEmptyListLeavesTheCatalogueAsItWas) {
    Collect();
    ServeList({Item("tilvo.theme.zoo", "builtin", 12)});
    ReceiveList();  // one record from the backend, one not listed: both kinds must stay as they are
    // Leaves zoo listed and downloaded, and big as a record of its asset alone.
    Collect();
    const auto before = Summary();
    ASSERT_EQ(before.size(), 2u);
    // One answer and its expected effect: a failed request shows the message box, while a good
    // answer without themes only logs a warning.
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
        // Chosen anew for each case. An empty body stands for an unreachable backend and selects
        // an address where no server listens.
        TilvoApi::Current().endPoint = c.body.empty() ? engine::test::LoopbackServer::UnusedUrl("") : backend.Url("");
        ServeBody(c.body);
        LogCapture log;
        ReceiveList();
        EXPECT_EQ(Summary(), before);
        EXPECT_FALSE(log.Contains("THEMEMGR Clearing current theme list..."));
        // Taken in every case, not only where a box is expected, so that an open one cannot be
        // mistaken for the next case's.
        const auto box = TakeMessageBox();
        if (c.box) {
            EXPECT_EQ(box, (std::pair<std::string, std::string>{"ERROR", "Failed to connect to the server.\nPlease try again later."}));
            EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Failed to retrieve theme list"));
        } else {
            EXPECT_EQ(box.first, "");
        }
        // Compared with the flag rather than just expected, so a failed request must also not log
        // the warning.
        EXPECT_EQ(log.Contains(engine::LogLevel::Warning, "THEMEMGR NO themes in response from server..."), c.warning);
    }
}

// [SECTION] Themes on the device and not

namespace {
const std::string Food = "tilvo.theme.food", Fruits = "tilvo.theme.fruits", Nature = "tilvo.theme.nature", Travel = "tilvo.theme.travel",
                  Ghost = "tilvo.theme.ghost";
}  // namespace

// The shipped layout at the shipped sizes: food comes with the game, fruits and nature in the
// "extra" group, travel in "world", which the host does not have, and ghost is listed under
// "extra" but is not in it.
TEST_F(ThemeCatalog, ASelectionOpenedBeforeTheThemeListCameListsTheThemesAsTheyComeAndKeepsThePick) {
    WriteGroup(content, "builtin", {{Food, 48}});
    ServeList({Item(Food, "builtin", 48), Item("tilvo.theme.animals", "extra", 48), Item(Nature, "extra", 56)});
    Collect();
    UserData& user = *SaveManager::Current().GetRemoteData().User;
    user.lastBoard = "tilvo.board.cube2x2";
    user.lastThemeId = Food;
    game.gameManager->OnClickMainMenuPlay();
    ASSERT_EQ(game.selection->ActiveThemes, std::vector<std::string>{Food});
    ReceiveList();
    EXPECT_EQ(game.selection->ActiveThemes, (std::vector<std::string>{"tilvo.theme.animals", Food, Nature}));
    EXPECT_EQ(game.selection->GetThemeId(), Food) << "the picked theme stays, though it is no longer listed first";
    EXPECT_TRUE(game.selection->themesScrollableContent->GetGameObject().Child(2).ActiveSelf());
}

class ThemesOnTheDevice : public ThemeCatalog {
protected:
    void SetUp() override {
        ThemeCatalog::SetUp();
        WriteGroup(content, "builtin", {{Food, 48}});
        WriteGroup(content, "extra", {{Fruits, 48}, {Nature, 56}});
        ServeList({Item(Food, "builtin", 48), Item(Fruits, "extra", 48), Item(Nature, "extra", 56), Item(Travel, "world", 56),
                   Item(Ghost, "extra", 48)});
        Collect();
        loader.reset();  // the list arrives while no group can be asked for
        ReceiveList();
        loader = std::make_unique<engine::AssetLoader>(player->GetScene(), content);
        User().lastBoard = "tilvo.board.cube2x2";
    }
    using States = ThemeManager::Availability::States;
    States StateOf(const std::string& id) { return catalog->GetAvailability(id).State; }
    UserData& User() { return *SaveManager::Current().GetRemoteData().User; }
    SelectionScreen2& Selection() { return *game.selection; }
    engine::GameObject& EntryFor(const std::string& id) {
        const auto& listed = Selection().ActiveThemes;
        const auto at = std::find(listed.begin(), listed.end(), id);
        EXPECT_NE(at, listed.end()) << id;
        return Selection().themesScrollableContent->GetGameObject().Child(static_cast<std::size_t>(at - listed.begin()));
    }
    std::string StatusOf(const std::string& id) { return EntryFor(id).FindChild("Status")->GetComponent<engine::TextLabel>()->Text(); }
    bool Shows(const std::string& id, const std::string& part) { return EntryFor(id).FindChild(part)->ActiveSelf(); }
    // Play on the main menu, then the player's last board: a player who never played finds the
    // tutorial chosen first and picks the board as a player would.
    void OpenSelection() {
        Manager().OnClickMainMenuPlay();
        if (Selection().GetBoardName() != User().lastBoard) Selection().SetCurrent(User().lastBoard, Selection().GetThemeId());
    }
    void Pick(const std::string& id) {  // the entry's tap, in this frame
        auto& panel = *EntryFor(id).GetComponent<UIPanel>();
        panel.PanelSelected.Invoke(panel);
    }
    std::vector<std::string> Stack() {
        std::vector<std::string> names;
        for (const auto& screen : game.screenManager->screenStack) names.push_back(screen ? screen.Get()->ClassName() : "(gone)");
        return names;
    }
    int Started(const std::string& theme) {
        return GameStatsManager::Current().GetGameStats("tilvo.board.cube2x2", GameMaster::GetStartingMode(), theme).GamesStarted;
    }
};

TEST_F(ThemesOnTheDevice, EachThemeIsHereOnItsWayNotDownloadedOrNotToBeHadAsItsGroupGoes) {
    EXPECT_EQ(StateOf(Food), States::Ready);
    for (const std::string& id : {Fruits, Nature, Travel, Ghost}) EXPECT_EQ(StateOf(id), States::NotDownloaded) << id;
    EXPECT_EQ(catalog->GetMissingThemes(), (std::vector<std::string>{Fruits, Nature, Travel, Ghost}));  // catalogue order

    LogCapture log;
    EXPECT_FALSE(catalog->FetchTheme(Food));  // here already
    EXPECT_TRUE(catalog->FetchTheme(Fruits));
    EXPECT_TRUE(catalog->FetchTheme(Nature));  // the same group, on its way: asked for once
    EXPECT_TRUE(catalog->FetchTheme(Travel));
    EXPECT_EQ(log.Count("THEMEMGR Downloading tilvo.theme.fruits with group extra"), 1);
    EXPECT_FALSE(log.Contains("THEMEMGR Downloading tilvo.theme.nature with group extra"));
    for (const std::string& id : {Fruits, Nature, Travel, Ghost}) EXPECT_EQ(StateOf(id), States::Downloading) << id;
    Settle();

    for (const std::string& id : {Fruits, Nature}) {
        EXPECT_EQ(StateOf(id), States::Ready) << id;
        EXPECT_TRUE(catalog->GetThemeData(id)->downloaded) << id;
    }
    EXPECT_EQ(catalog->GetThemeData(Nature)->pictureCount, 56);
    // A group the host has not got, and a theme its group came without: not to be had now.
    EXPECT_EQ(StateOf(Travel), States::Unavailable);
    EXPECT_FALSE(catalog->GetAvailability(Travel).Unreachable);
    EXPECT_EQ(StateOf(Ghost), States::Unavailable);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "THEMEMGR Group world cannot be had now"));
    EXPECT_EQ(catalog->GetMissingThemes(), (std::vector<std::string>{Travel, Ghost}));
    EXPECT_TRUE(catalog->FetchTheme(Travel));  // tried again
    EXPECT_EQ(StateOf(Travel), States::Downloading);
    Settle();
    EXPECT_EQ(StateOf(Travel), States::Unavailable);
}

TEST_F(ThemesOnTheDevice, StartWaitsForAPickedThemeThatIsNotHereAndNeverPlaysAnother) {
    User().lastThemeId = Fruits;
    OpenSelection();
    ASSERT_EQ(Selection().GetThemeId(), Fruits);
    EXPECT_EQ(StatusOf(Food), "48 pictures");
    EXPECT_FALSE(Shows(Food, "Shade"));
    EXPECT_FALSE(Shows(Food, "Badge"));
    EXPECT_EQ(StatusOf(Fruits), "Tap to download");
    EXPECT_TRUE(Shows(Fruits, "Shade"));
    EXPECT_TRUE(Shows(Fruits, "Badge"));
    EXPECT_FALSE(Shows(Fruits, "Progress"));

    // Start on it: its download starts, the player hears why nothing starts yet.
    LogCapture log;
    Manager().OnClickSelectionUIStart();
    EXPECT_EQ(StateOf(Fruits), States::Downloading);
    EXPECT_EQ(Stack(), (std::vector<std::string>{"MainMenuScreen", "SelectionScreen2"}));
    EXPECT_EQ(State().State, GameState::GameStates::Selection);
    EXPECT_FALSE(log.Contains("GAMEMGR SELUISTART tilvo.board.cube2x2/tilvo.theme.fruits"));
    EXPECT_TRUE(Shows(Fruits, "Progress")) << "at once: a small group may be in by the next frame";
    player->Step();
    EXPECT_EQ(TakeMessageBox(), (std::pair<std::string, std::string>{
                                    "Downloading", "fruits from server is on its way.\nYou can play it as soon as it is here."}));
    Settle();
    EXPECT_EQ(StatusOf(Fruits), "48 pictures");
    EXPECT_FALSE(Shows(Fruits, "Shade"));
    EXPECT_FALSE(Shows(Fruits, "Progress"));

    // A theme that cannot be had: picking it tries again, Start says it cannot be had now.
    Pick(Travel);
    EXPECT_EQ(StateOf(Travel), States::Downloading);
    Settle();
    EXPECT_EQ(StatusOf(Travel), "Not available \u00b7 tap to retry");
    EXPECT_TRUE(Shows(Travel, "Badge"));
    Manager().OnClickSelectionUIStart();
    player->RunFor(0.6f);
    EXPECT_EQ(TakeMessageBox(), (std::pair<std::string, std::string>{
                                    "Not Available", "travel from server cannot be downloaded right now.\nTap it to try again later."}));
    EXPECT_EQ(Stack(), (std::vector<std::string>{"MainMenuScreen", "SelectionScreen2"}));
    EXPECT_TRUE(Game().pieces->Empty());
    for (const std::string& id : {Food, Fruits, Travel}) EXPECT_EQ(Started(id), 0) << id;

    // Here now, it is the one played.
    Pick(Fruits);
    Manager().OnClickSelectionUIStart();
    ASSERT_EQ(State().State, GameState::GameStates::Running);
    EXPECT_EQ(Game().themeId, Fruits);
    EXPECT_EQ(Started(Fruits), 1);
    EXPECT_EQ(Started(Food), 0);
    const auto played = catalog->GetThemeSO(Fruits);
    for (const auto& [name, piece] : Manager().GetBoardHelper()->Pieces())
        EXPECT_EQ(piece->GetPictureTexture(), played->Pictures[static_cast<std::size_t>(piece->GetPictureIndex())]) << name;
}

TEST_F(ThemesOnTheDevice, MoreThemesOpensTheSelectionOnTheFirstMissingThemeUntilEveryThemeIsHere) {
    LogCapture log;
    Manager().OnClickGetThemes();
    EXPECT_TRUE(log.Contains("Get Themes..."));
    EXPECT_EQ(Stack(), (std::vector<std::string>{"MainMenuScreen", "SelectionScreen2"}));
    EXPECT_EQ(Selection().GetThemeId(), Fruits);  // the first missing as the list shows them
    EXPECT_EQ(Selection().currentThemePanel, &EntryFor(Fruits).GetTransform());
    // Every missing theme is on its way, each group asked for once.
    for (const std::string& id : {Fruits, Nature, Travel, Ghost}) EXPECT_EQ(StateOf(id), States::Downloading) << id;
    EXPECT_EQ(log.Count("THEMEMGR Downloading tilvo.theme.fruits with group extra"), 1);
    EXPECT_EQ(log.Count("THEMEMGR Downloading tilvo.theme.travel with group world"), 1);
    EXPECT_FALSE(log.Contains("THEMEMGR Downloading tilvo.theme.nature with group extra"));
    Settle();
    EXPECT_EQ(StatusOf(Fruits), "48 pictures");
    EXPECT_EQ(StatusOf(Travel), "Not available \u00b7 tap to retry");
    game.selection->OnClickBack();
    player->RunFor(0.6f);

    // With a game in progress the selection would deal a new one: the themes come meanwhile.
    User().lastThemeId = Food;
    StartFromMenus();
    Manager().DoRandomMatch();
    Manager().GetBoardInteraction().EndGame();
    Manager().GotoMainMenu();
    log.Clear();
    Manager().OnClickGetThemes();
    EXPECT_EQ(Stack(), std::vector<std::string>{"MainMenuScreen"});
    player->RunFor(0.6f);
    EXPECT_EQ(TakeMessageBox(), (std::pair<std::string, std::string>{
                                    "More Themes", "ghost from server and travel from server\nare on the way: play them after this game."}));
    EXPECT_EQ(log.Count("THEMEMGR Downloading tilvo.theme.travel with group world"), 1);
    EXPECT_TRUE(GameManager::IsGameInProgress(Game()));
    Settle();

    // Once every theme of the catalogue is here, more are yet to come.
    ServeList({Item(Food, "builtin", 48), Item(Fruits, "extra", 48), Item(Nature, "extra", 56)});
    ReceiveList();
    ASSERT_TRUE(catalog->GetMissingThemes().empty());
    Manager().OnClickGetThemes();
    player->RunFor(0.6f);
    EXPECT_EQ(TakeMessageBox(), (std::pair<std::string, std::string>{"Info", "More themes will be available soon!"}));
    EXPECT_TRUE(log.Contains("Do nothing for now"));
}

TEST_F(ThemesOnTheDevice, ASavedGameWaitsForItsThemeWhileItIsOnItsWay) {
    catalog->FetchTheme(Fruits);
    Settle();
    User().lastThemeId = Fruits;
    StartFromMenus();
    Manager().DoRandomMatch();
    Manager().GetBoardInteraction().EndGame();
    // The next start: the saved game's theme has not come in from the cache yet.
    catalog->ThemesSO.erase(Fruits);
    ASSERT_TRUE(catalog->FetchTheme(Fruits));
    LogCapture log;
    Manager().StartGame();
    EXPECT_EQ(State().State, GameState::GameStates::MainMenu);
    EXPECT_TRUE(GameManager::IsGameInProgress(Game()));
    EXPECT_EQ(Game().themeId, Fruits);
    EXPECT_FALSE(log.Contains(engine::LogLevel::Warning, "THEMEMGR Theme tilvo.theme.fruits cannot deal board tilvo.board.cube2x2; playing tilvo.theme.food"));
    player->RunFor(0.6f);
    EXPECT_EQ(TakeMessageBox(), (std::pair<std::string, std::string>{
                                    "Please Wait", "fruits from server is still loading.\nYour game goes on as soon as it is here."}));
    Settle();
    Manager().StartGame();
    ASSERT_EQ(State().State, GameState::GameStates::Running);
    EXPECT_EQ(Game().themeId, Fruits);
    EXPECT_EQ(Game().matches, 1);
}

// Listed by the backend's count, a theme whose pictures come fewer than the board needs is not
// started on it (nor is another started in its place).
TEST_F(ThemesOnTheDevice, AThemeThatCameWithFewerPicturesThanListedDoesNotStartOnABoardItCannotFill) {
    const std::string Short = "tilvo.theme.short";
    WriteGroup(content, "small", {{Short, 30}});
    ServeList({Item(Food, "builtin", 48), Item(Short, "small", 48)});
    loader.reset();
    ReceiveList();
    loader = std::make_unique<engine::AssetLoader>(player->GetScene(), content);
    User().lastBoard = "tilvo.board.cube4x4";  // 48 pairs
    User().lastThemeId = Short;
    OpenSelection();
    ASSERT_EQ(Selection().GetThemeId(), Short);
    Pick(Short);
    Settle();
    ASSERT_EQ(StateOf(Short), States::Ready);
    Manager().OnClickSelectionUIStart();
    player->RunFor(0.6f);
    EXPECT_EQ(TakeMessageBox(), (std::pair<std::string, std::string>{"Not Available", "short from server has too few pictures\nfor this board."}));
    EXPECT_EQ(Stack(), (std::vector<std::string>{"MainMenuScreen", "SelectionScreen2"}));
    EXPECT_TRUE(Game().pieces->Empty());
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
