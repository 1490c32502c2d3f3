// Themes that are not on the device, as a player meets them on the real built content: the game
// composed as the app composes it, its theme list from the real tilvo-server and its groups from
// the server's download host, through a gate the test opens and shuts (and that spreads the
// files out a little, so a download is seen as it goes).
#include "GameSceneFixture.h"
#include "LoopbackServer.h"
#include "OpenDialog.h"
#include "ServerProcess.h"
#include "UiFixture.h"

#include "board/PieceHelper.h"
#include "engine/core/Screen.h"
#include "engine/scene/RectTransform.h"
#include "engine/services/AssetLoader.h"
#include "engine/ui/Button.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/UiImage.h"
#include "game/GameManager.h"
#include "model/GameData.h"
#include "model/GameMaster.h"
#include "model/GameStats.h"
#include "persistence/SaveManager.h"
#include "persistence/UserData.h"
#include "screens/SelectionScreen2.h"
#include "stats/GameStatsManager.h"
#include "themes/ThemeManager.h"
#include "ui/ScreenManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>

using namespace tilvo;
using engine::LogCapture;
using server::test::ServerProcess;
using server::test::TempDir;

namespace {

const std::string Board = "tilvo.board.cube2x2", Food = "tilvo.theme.food", Market = "tilvo.theme.fruits", Flags = "tilvo.theme.flags",
                  Travel = "tilvo.theme.travel";

// The download host as the game sees it: the real server's groups while a group's gate is open,
// 503 while it is shut.
class GroupGate {
public:
    explicit GroupGate(int serverPort) : _port(serverPort) {
        _proxy.Routes().Get("/groups/([^/]+)(/.*)?", [this](const httplib::Request& req, httplib::Response& res) {
            {
                std::lock_guard lock(_mutex);
                if (!_open.contains(req.matches[1])) {
                    res.status = 503;
                    return;
                }
            }
            if (req.matches[2].length() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(3));
            httplib::Client server("127.0.0.1", _port);
            httplib::Headers headers;
            if (req.has_header("If-None-Match")) headers.emplace("If-None-Match", req.get_header_value("If-None-Match"));
            const auto answer = server.Get(req.path, headers);
            if (!answer) {
                res.status = 502;
                return;
            }
            res.status = answer->status;
            if (answer->has_header("ETag")) res.set_header("ETag", answer->get_header_value("ETag"));
            res.set_content(answer->body, answer->get_header_value("Content-Type"));
        });
        _proxy.Start();
    }
    void Open(const std::string& label) {
        std::lock_guard lock(_mutex);
        _open.insert(label);
    }
    std::string Url() const { return _proxy.Url(""); }

private:
    int _port;
    engine::test::LoopbackServer _proxy;
    std::mutex _mutex;
    std::set<std::string> _open;
};

class ThemeDownload : public tilvo::testing::GameSceneFixture {
protected:
    void SetUp() override {
        GameSceneFixture::SetUp();
        server = ServerProcess::ForGame(serverDir.Path());
        ASSERT_GT(server->Port(), 0);
        gate = std::make_unique<GroupGate>(server->Port());
        downloadHost = gate->Url();
        engine::Screen::Set(540, 960, 96);
    }
    void TearDown() override {
        GameSceneFixture::TearDown();
        engine::Screen::Set(1280, 720, 96);
    }
    std::string BackendUrl() const override { return server->Url(); }
    std::vector<std::shared_ptr<ThemeSO>> Themes() const override { return {}; }  // the content's groups
    void BeforeRun(engine::EngineRuntimeOptions& options) override {
        options.ContentRoot = server::test::ContentDir() + "/..";  // the built content the server's groups come from
        options.DownloadHost = downloadHost;
        options.AssetCache = dataFolder / "content-cache";
    }
    // One start, up to the main menu with every group it asked for in or refused.
    void Start() {
        StartRun();
        Settle([] { return !engine::AssetLoader::Current()->Busy(); });
        User().lastBoard = Board;
    }

    using States = ThemeManager::Availability::States;
    States StateOf(const std::string& id) { return game.themeManager->GetAvailability(id).State; }
    UserData& User() { return *SaveManager::Current().GetRemoteData().User; }
    SelectionScreen2& Selection() { return *game.selection; }
    engine::GameObject& EntryFor(const std::string& id) {
        const auto& listed = Selection().ActiveThemes;
        const auto at = std::find(listed.begin(), listed.end(), id);
        EXPECT_NE(at, listed.end()) << id;
        return Selection().themesScrollableContent->GetGameObject().Child(static_cast<std::size_t>(at - listed.begin()));
    }
    std::string StatusOf(const std::string& id) { return EntryFor(id).FindChild("Status")->GetComponent<engine::TextLabel>()->Text(); }
    bool Shows(const std::string& id, const std::string& part) { return EntryFor(id).FindChild(part)->ActiveInHierarchy(); }
    tilvo::testing::Finger Touch() { return {*player, *runtime}; }
    void Tap(const engine::GameObject& widget) {
        Touch().Tap(tilvo::testing::CentreOf(widget));
        player->RunFor(0.1f);
    }
    // A theme entry as a finger reaches it: the list scrolled to it first.
    void TapTheme(const std::string& id) {
        Selection().SnapTo(*EntryFor(id).GetComponent<engine::RectTransform>());
        player->Step();
        Tap(EntryFor(id));
    }
    void PressStart() { Tap(Selection().StartButton->GetGameObject()); }
    // Play on the main menu, then the player's last board: a player who never played finds the
    // tutorial chosen first and picks the board as a player would.
    void OpenSelection() {
        game.gameManager->OnClickMainMenuPlay();
        if (Selection().GetBoardName() != User().lastBoard) Selection().SetCurrent(User().lastBoard, Selection().GetThemeId());
    }
    std::pair<std::string, std::string> Dialog() {
        return {tilvo::testing::OpenDialogText(game, "DialogPanel/Header/Title"), tilvo::testing::OpenDialogText(game, "DialogPanel/Body/Message")};
    }
    void CloseDialog() { tilvo::testing::AnswerOpenDialog(game, *player, "DialogPanel/Footer/Button - OK"); }
    std::vector<std::string> Stack() {
        std::vector<std::string> names;
        for (const auto& screen : game.screenManager->screenStack) names.push_back(screen ? screen.Get()->ClassName() : "(gone)");
        return names;
    }
    int Started(const std::string& theme) {
        return GameStatsManager::Current().GetGameStats(Board, GameMaster::GetStartingMode(), theme).GamesStarted;
    }
    // Nothing started: the selection still up, no board dealt, no game counted under any theme.
    void ExpectNothingPlayed() {
        EXPECT_EQ(Stack(), (std::vector<std::string>{"MainMenuScreen", "SelectionScreen2"}));
        EXPECT_TRUE(game.gameManager->GetGameData()->pieces->Empty());
        for (const ThemeData& theme : game.themeManager->GetThemeList()) EXPECT_EQ(Started(theme.themeId), 0) << theme.themeId;
    }
    void ExpectPlayed(const std::string& theme) {
        ASSERT_EQ(GameState::Current().State, GameState::GameStates::Running);
        const GameData& played = *game.gameManager->GetGameData();
        EXPECT_EQ(played.themeId, theme);
        EXPECT_EQ(Started(theme), 1);
        const auto asset = game.themeManager->GetThemeSO(theme);
        ASSERT_NE(asset, nullptr);
        for (const auto& [name, piece] : game.gameManager->GetBoardHelper()->Pieces())
            EXPECT_EQ(piece->GetPictureTexture(), asset->Pictures[static_cast<std::size_t>(piece->GetPictureIndex())]) << name;
    }

    TempDir serverDir;
    std::unique_ptr<ServerProcess> server;
    std::unique_ptr<GroupGate> gate;
    std::string downloadHost;
};

}  // namespace

TEST_F(ThemeDownload, AThemeNotOnTheDeviceDownloadsWithItsProgressShownWhenPickedAndIsThenTheOnePlayed) {
    Start();  // every gate shut: only the built-in themes are here
    EXPECT_EQ(StateOf(Food), States::Ready);
    EXPECT_EQ(StateOf(Market), States::Unavailable);
    EXPECT_EQ(game.themeManager->GetMissingThemes().size(), 6u);

    OpenSelection();
    player->RunFor(0.7f);
    ASSERT_EQ(Selection().ActiveThemes.size(), 9u);
    EXPECT_EQ(StatusOf(Food), "48 pictures");
    EXPECT_FALSE(Shows(Food, "Shade"));
    EXPECT_EQ(StatusOf(Market), "Not available \u00b7 tap to retry");
    EXPECT_TRUE(Shows(Market, "Shade"));
    EXPECT_TRUE(Shows(Market, "Badge"));

    // Picked while its group is refused: tried again, refused again, and Start says so.
    TapTheme(Market);
    Settle([&] { return StateOf(Market) != States::Downloading; });
    ASSERT_EQ(Selection().GetThemeId(), Market);
    EXPECT_EQ(StatusOf(Market), "Not available \u00b7 tap to retry");
    PressStart();
    player->RunFor(0.6f);
    EXPECT_EQ(Dialog(), (std::pair<std::string, std::string>{"Not Available", "Market cannot be downloaded right now.\nTap it to try again later."}));
    CloseDialog();
    ExpectNothingPlayed();

    // Picked again with its group on offer: the entry shows the download as it goes.
    gate->Open("extra");
    TapTheme(Market);
    ASSERT_EQ(StateOf(Market), States::Downloading);
    PressStart();  // too soon: the player is told, nothing else starts
    std::set<std::string> captions;
    std::vector<float> filled;
    const engine::UiImage& fill = *EntryFor(Market).FindChild("Progress")->FindChild("Fill")->GetComponent<engine::UiImage>();
    Settle([&] {
        if (Shows(Market, "Progress")) {
            captions.insert(StatusOf(Market));
            filled.push_back(fill.fillAmount);
        }
        return StateOf(Market) == States::Ready;
    });
    const auto [title, message] = Dialog();
    EXPECT_EQ(title, "Downloading");
    EXPECT_TRUE(message.starts_with("Market is ")) << message;
    EXPECT_TRUE(message.ends_with("\nYou can play it as soon as it is here.")) << message;
    CloseDialog();
    ExpectNothingPlayed();
    const auto percentages = std::count_if(captions.begin(), captions.end(), [](const std::string& c) { return c.starts_with("Downloading ") && c.ends_with("%"); });
    EXPECT_GE(percentages, 2) << "the percentage moves on as the files come in";
    EXPECT_TRUE(std::is_sorted(filled.begin(), filled.end()));
    EXPECT_EQ(StatusOf(Market), "48 pictures");
    EXPECT_FALSE(Shows(Market, "Shade"));
    EXPECT_FALSE(Shows(Market, "Progress"));
    EXPECT_EQ(StateOf(Flags), States::Ready);  // the rest of its group came with it
    EXPECT_EQ(StatusOf(Travel), "Not available \u00b7 tap to retry");

    PressStart();
    player->RunFor(1.0f);
    ExpectPlayed(Market);
    EXPECT_EQ(Started(Food), 0);
}

// Offline, a theme that never came cannot be had, and Start says why; one that came in an
// earlier run plays from the cache.
TEST_F(ThemeDownload, OfflineAThemeThatNeverCameCannotBeHadNowAndOneThatCamePlaysFromTheCache) {
    gate->Open("extra");
    Start();
    ASSERT_EQ(StateOf(Market), States::Ready);
    ASSERT_EQ(StateOf(Travel), States::Unavailable);
    EndRun();

    downloadHost = engine::test::LoopbackServer::UnusedUrl("");
    Start();
    EXPECT_EQ(StateOf(Market), States::Ready);
    const ThemeManager::Availability travel = game.themeManager->GetAvailability(Travel);
    EXPECT_EQ(travel.State, States::Unavailable);
    EXPECT_TRUE(travel.Unreachable);

    User().lastThemeId = Travel;
    OpenSelection();
    player->RunFor(0.7f);
    ASSERT_EQ(Selection().GetThemeId(), Travel);
    EXPECT_EQ(StatusOf(Travel), "Offline \u00b7 tap to retry");
    TapTheme(Travel);  // tried again, out of reach again
    Settle([&] { return StateOf(Travel) != States::Downloading; });
    EXPECT_EQ(StatusOf(Travel), "Offline \u00b7 tap to retry");
    PressStart();
    player->RunFor(0.6f);
    EXPECT_EQ(Dialog(), (std::pair<std::string, std::string>{
                            "Not Available", "Travel cannot be downloaded right now.\nCheck your connection, then tap it again."}));
    CloseDialog();
    ExpectNothingPlayed();

    TapTheme(Market);
    PressStart();
    player->RunFor(1.0f);
    ExpectPlayed(Market);
}
