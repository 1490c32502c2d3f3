// The debug and about screens in the composed scene: the account text and the connection check,
// the clipboard, the licence list with its pages and links, and the buttons' handlers.
#include "PlayFixture.h"

#include "BuildSettings.h"
#include "app/AboutLayout.h"
#include "app/ClickBinding.h"
#include "app/LicenceTextView.h"
#include "engine/core/Platform.h"
#include "engine/core/Screen.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/InterfaceRect.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/TextLabel.h"
#include "persistence/ComfortSettings.h"
#include "screens/DebugScreen.h"
#include "ui/ScreenManager.h"

#include <httplib.h>

#include "LoopbackServer.h"
#include "WaitUntil.h"
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <sstream>
#include <thread>

using namespace tilvo;
using namespace tilvo::engine;
using tilvo::testing::FreshFolder;

namespace {
// `last` is the connection line and gets no newline after it, so a comparison with this string
// pins the screen's whole text, including its end.
std::string ExpectedDebugText(const UserData& user, const std::string& last) {
    return "Local ID: " + user.LocalId + "\nName: " + user.Name + "\nLogged: " + (user.logged ? "True" : "False") +
           "\nError: " + (user.error ? "True" : "False") + "\n" + last;
}

// Parsing runs with exceptions off: an unreadable file gives empty text, and that or malformed
// JSON comes back as a discarded value. The caller has to test is_object() before it indexes the
// result.
nlohmann::json LicenceList() {
    std::ifstream file(LicenceListPath());
    std::stringstream text;
    text << file.rdbuf();
    return nlohmann::json::parse(text.str(), nullptr, false);
}

class InfoScreens : public tilvo::testing::PlayFixture {
protected:
    // The queue of URLs to open is static and outlives a test. Emptying it first lets a later
    // TakeUrlsToOpen() be compared with exactly the links this test tapped.
    void SetUp() override {
        Platform::TakeUrlsToOpen();
        PlayFixture::SetUp();
    }
    GameObject& Find(const std::string& path) {
        GameObject* o = player->GetScene().FindObject(path);
        EXPECT_NE(o, nullptr) << path;
        return *o;
    }
    // Presses and releases at the centre of the object's screen rectangle, with a frame stepped
    // after each, so the two touch phases arrive in separate frames. The centre has to be where
    // the object can really be touched.
    void Tap(GameObject& o) {
        const Vector2 p = InterfaceRect::Of(*o.GetComponent<RectTransform>()).screen.Center();
        runtime->GetInput().InjectTouch(0, TouchPhase::Began, p);
        player->Step();
        runtime->GetInput().InjectTouch(0, TouchPhase::Ended, p);
        player->Step();
    }
    // A button without a ClickBinding yields an empty string, so a comparison with a handler name
    // fails with a readable message instead of dereferencing null.
    static std::string HandlerOf(GameObject& button) {
        const auto* binding = button.GetComponent<ClickBinding>();
        return binding ? binding->handler : "";
    }
    ScreenManager& Screens() { return *game.screenManager; }
};
}  // namespace

TEST_F(InfoScreens, TheDebugScreenShowsAndCopiesTheAccountAndNoConnectionWithoutANetwork) {
    LogCapture log;
    const UserData& user = *SaveManager::Current().GetRemoteData().User;
    ASSERT_FALSE(user.logged) << "without a network the account has never signed in";
    Manager().OnClickDebug();
    // The check must have ended within these 0.7 s, because the text expected below already
    // carries its result line.
    player->RunFor(0.7f);
    auto* screen = dynamic_cast<DebugScreen*>(Screens().Top());
    ASSERT_NE(screen, nullptr);
    ASSERT_NE(screen->DebugText, nullptr);
    const std::string shown = screen->DebugText->Text();
    EXPECT_EQ(shown, ExpectedDebugText(user, "NO Connection found."));
    // ExpectedDebugText follows whatever the account says; this literal pins the value and the
    // line breaks around it independently.
    EXPECT_NE(shown.find("\nLogged: False\n"), std::string::npos);
    EXPECT_EQ(Platform::CopiedText(), shown) << "the clipboard holds exactly the text shown";
    EXPECT_EQ(Platform::TakeClipboardRequest(), shown);
    EXPECT_TRUE(log.Contains("DEBUGSCR Checking connection to " + DebugScreen::URL));

    GameObject& close = Find("ScreensCanvas/DebugScreenUI/Panel/DebugPanel/Face/Close");
    EXPECT_EQ(HandlerOf(close), "OnClickDebugClose");
    // Looked up directly because null is a valid result here; Find would record a failure for a
    // button that is rightly absent.
    GameObject* test = player->GetScene().FindObject("ScreensCanvas/DebugScreenUI/Panel/DebugPanel/Face/Test");
    EXPECT_EQ(test != nullptr, build::DeveloperShortcuts) << "the test button is for developer builds only";
    if (test) {
        EXPECT_EQ(HandlerOf(*test), "OnClickDebugTest");
    }
    Tap(close);
    EXPECT_EQ(Screens().Top(), Screens().GetMainMenuScreen());  // opened from the main menu, back there
    EXPECT_TRUE(log.Contains("Close Debug Clicked"));
}

TEST_F(InfoScreens, TheAboutScreenListsEveryLicenceWithItsTextAndOpensHomePagesInTheBrowser) {
    const nlohmann::json licences = LicenceList();
    ASSERT_TRUE(licences.is_object()) << LicenceListPath();
    const auto& entries = licences["entries"];
    Manager().OnClickAbout();
    player->RunFor(0.7f);
    ASSERT_NE(Screens().Top(), nullptr);
    EXPECT_EQ(Screens().Top()->ClassName(), "AboutScreen");

    const std::string list = "ScreensCanvas/AboutScreenUI/Panel/AboutPanel/Face/Licences/List";
    GameObject& content = Find(list + "/Content");
    // Rows are children named by their index, so Content/0 belongs to entries[0] and the paths
    // below can be built from entry numbers.
    EXPECT_EQ(content.ChildCount(), entries.size());
    EXPECT_EQ(Find(list + "/Content/0/Name").GetComponent<TextLabel>()->Text(), entries[0]["name"].get<std::string>());
    const auto* scroll = Find(list).GetComponent<ScrollView>();
    EXPECT_FALSE(scroll->ClipRect().Contains(InterfaceRect::Of(*Find(list + "/Content/9").GetComponent<RectTransform>()).screen.Center()))
        << "the list is longer than its view";

    // The first entry with a home page: its link asks the platform to open it.
    std::size_t linked = 0;
    while (linked < entries.size() && entries[linked]["homepage"].get<std::string>().empty()) ++linked;
    // Also guards the indexing below: had no entry a home page, the loop would have stopped at
    // entries.size(). The list is not scrolled before the tap, so the entry has to be near its
    // top.
    ASSERT_LT(linked, 3u);
    GameObject& website = Find(list + "/Content/" + std::to_string(linked) + "/Website");
    EXPECT_EQ(HandlerOf(website), "OpenWebsite");
    Tap(website);
    // Compares the whole queue, so one tap must have asked for this one page and nothing else.
    EXPECT_EQ(Platform::TakeUrlsToOpen(), (std::vector<std::string>{entries[linked]["homepage"].get<std::string>()}));

    // Its licence text replaces the list until Back.
    Tap(Find(list + "/Content/0/Licence"));
    GameObject& page = Find("ScreensCanvas/AboutScreenUI/Panel/AboutPanel/Face/LicenceText");
    EXPECT_TRUE(page.ActiveSelf());
    // The lookup has to find the list while it is inactive, since hidden objects stay in the
    // scene.
    EXPECT_FALSE(Find("ScreensCanvas/AboutScreenUI/Panel/AboutPanel/Face/Licences").ActiveSelf());
    GameObject& text = Find("ScreensCanvas/AboutScreenUI/Panel/AboutPanel/Face/LicenceText/Text/Content");
    std::string joined;
    for (std::size_t i = 0; i < text.ChildCount(); ++i) joined += text.Child(i).GetComponent<TextLabel>()->Text() + "\n";
    // Wrapping moves line breaks and spaces; the words are the copyright file's, all of them.
    auto words = [](std::string t) {
        // Removes whitespace from both sides of the comparison but keeps the order of all other
        // characters: "a b\nc" and "a\nb c" both become "abc".
        std::erase_if(t, [](char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; });
        return t;
    };
    std::string copyright = entries[0]["copyright"].get<std::string>();
    // Wrapping drops the dot of a " ." line, so the expected text must lose it too; stripping
    // whitespace alone would leave it. `at` stays on the replacement because its second newline
    // may open the next mark: "\n .\n .\n" becomes "\n\n .\n", then "\n\n\n".
    for (std::size_t at = 0; (at = copyright.find("\n .\n", at)) != std::string::npos;) copyright.replace(at, 4, "\n\n");
    EXPECT_EQ(words(joined), words(copyright));
    EXPECT_GT(text.ChildCount(), 1u) << "a long text is cut into several labels";
    Tap(Find("ScreensCanvas/AboutScreenUI/Panel/AboutPanel/Face/LicenceText/Back"));
    EXPECT_FALSE(page.ActiveSelf());
    EXPECT_TRUE(Find("ScreensCanvas/AboutScreenUI/Panel/AboutPanel/Face/Licences").ActiveSelf());

    GameObject& close = Find("ScreensCanvas/AboutScreenUI/Panel/AboutPanel/Face/Close");
    EXPECT_EQ(HandlerOf(close), "OnClickAboutClose");
    Tap(close);
    EXPECT_EQ(Screens().Top(), Screens().GetMainMenuScreen());  // opened from the main menu, back there
}

TEST_F(InfoScreens, TheKeyMapStandsAsFarFromItsBoxsTopAsFromItsSidesAndHasRoomForLargerText) {
    const std::string face = "ScreensCanvas/AboutScreenUI/Panel/AboutPanel/Face";
    Manager().OnClickAbout();
    player->RunFor(0.7f);
    // The size factor is static and shared by all labels. Resetting it in a destructor also covers
    // a failed ASSERT, which returns from the test early and would otherwise leave larger text for
    // the tests that follow.
    struct PlainTextAfter {
        ~PlainTextAfter() { TextLabel::SetSizeFactor(1.0f); }
    } plainTextAfter;
    for (const float factor : {1.0f, ComfortSettings::LargerTextFactor}) {
        TextLabel::SetSizeFactor(factor);
        Tap(Find(face + "/Keys"));
        // Landscape last: the size the fixture's other cases start from.
        for (const Vector2 window : {Vector2{540, 960}, Vector2{540, 1170}, Vector2{1280, 720}}) {
            SCOPED_TRACE(std::to_string(static_cast<int>(window.x)) + "x" + std::to_string(static_cast<int>(window.y)) + " text x" +
                         std::to_string(factor));
            Screen::Set(static_cast<int>(window.x), static_cast<int>(window.y), 96);
            player->Step(2);
            const Rect box = Find(face + "/LicenceText/Text").GetComponent<ScrollView>()->ClipRect();
            GameObject& content = Find(face + "/LicenceText/Text/Content");
            ASSERT_GT(content.ChildCount(), 0u);
            const TextLabel& label = *content.Child(0).GetComponent<TextLabel>();
            const InterfaceRect text = InterfaceRect::Of(*content.Child(0).GetComponent<RectTransform>());
            // rfind with position 0 can match only at the start, so this is a prefix test.
            EXPECT_EQ(label.Text().rfind("Menus and dialogs\n", 0), 0u);
            // Screen y grows upwards, so the top margin is measured between the two Max().y
            // values.
            const float left = text.screen.Min.x - box.Min.x, right = box.Max().x - text.screen.Max().x,
                        top = box.Max().y - text.screen.Max().y;
            // The next two checks only compare margins with this one; without a minimum here,
            // three margins of zero would pass.
            EXPECT_GT(left, 4.0f);
            EXPECT_NEAR(right, left, 0.5f);
            EXPECT_NEAR(top, left, 0.5f) << "the first line against the box's top edge";
            // A line's pitch below the size it is drawn at: the text is fitted back down to the plain size.
            const auto lines = static_cast<float>(std::count(label.Text().begin(), label.Text().end(), '\n') + 1);
            // Dividing by the scale turns screen height into the label's own units, and dividing
            // by the line count gives the pitch. For example, 3 newlines make 4 lines, and a
            // height of 120 units gives a pitch of 30, which passes for a drawn size of 30 or
            // less.
            EXPECT_GE(text.screen.Size.y / text.scale.y / lines, label.DrawnSize());
        }
    }
}

TEST(LicenceTextViewTest, LongLinesWrapAtSpacesWithinTheColumnsAndCountCharactersNotBytes) {
    struct Case {
        std::string text;
        int columns;
        std::vector<std::string> lines;
    };
    // In the second case "one two" takes 7 of 9 columns and " three" would make 13, so the line
    // breaks; "three four" is 10, one too many. In the fourth, the first word is 3 characters but
    // 6 bytes, so counting bytes would cut it at 4 columns.
    const Case cases[] = {
        {"short line\n\nnext", 20, {"short line", "", "next"}},
        {"one two three four", 9, {"one two", "three", "four"}},
        {"abcdefghijkl", 5, {"abcde", "fghij", "kl"}},           // no space: cut where the line is full
        {"\xc3\xa9\xc3\xa9\xc3\xa9 \xc3\xa9\xc3\xa9", 4, {"\xc3\xa9\xc3\xa9\xc3\xa9", "\xc3\xa9\xc3\xa9"}},  // é is one character
        {" .\r\ntab\there", 20, {"", "tab here"}},              // Debian's empty-line mark, CR and tabs
    };
    for (const Case& c : cases) EXPECT_EQ(LicenceTextView::Wrap(c.text, c.columns), c.lines) << c.text;
}

// The connection check against a probe the test controls.
class DebugConnection : public ::testing::Test {
protected:
    void SetUp() override {
        folder = FreshFolder("tilvo-debug");
        SaveManager::SetDataFolder(folder);
        SaveManager::ResetForTests();
        // The handler holds its reply until `release` is set, which keeps the check pending for as
        // long as the test wants to look at it. The 10 s limit ends the wait even if nobody
        // releases it.
        server.Routes().Get("/health", [this](const httplib::Request&, httplib::Response& res) {
            (void)engine::test::WaitUntil([this] { return release.load(); }, std::chrono::seconds(10));
            res.set_content("ok", "text/plain");
        });
        server.Start();
        GameObject& o = player.GetScene().CreateObject("Debug");
        screen = &o.AddComponent<DebugScreen>();
        screen->DebugText = &o.AddComponent<TextLabel>();
        // URL is static, so the tests' changes would reach other tests unless TearDown puts this
        // value back.
        savedUrl = DebugScreen::URL;
    }
    // `release` comes first so that a handler still waiting after an early failure can return
    // before the server is stopped. The folder goes last, once the player has quit and the save
    // manager is reset.
    void TearDown() override {
        release = true;
        DebugScreen::URL = savedUrl;
        server.Stop();
        player.Quit();
        SaveManager::ResetForTests();
        std::filesystem::remove_all(folder);
    }
    bool EndsWith(const std::string& last) const {
        const std::string& t = screen->DebugText->Text();
        // The size comparison must come first: with a shorter text the unsigned subtraction would
        // wrap round.
        return t.size() >= last.size() && t.compare(t.size() - last.size(), last.size(), last) == 0;
    }
    // Returns as soon as the text ends in anything but the checking line, so PrePush must have
    // written that line before this is called. A failed ASSERT leaves only this helper; the
    // calling test carries on.
    void RunUntilChecked() {
        const auto frame = [this] {
            player.Step();
            // The reply arrives in real time while Step advances simulated time, so each frame
            // gives the server a moment to answer.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        };
        ASSERT_TRUE(engine::test::WaitUntil([this] { return !EndsWith("Checking connection..."); }, frame, std::chrono::seconds(20)))
            << "the connection check never ended";
    }

    std::filesystem::path folder;
    HeadlessPlayer player{1.0f / 60.0f};
    // Declared after the player whose scene it takes, and therefore destroyed before it.
    EngineRuntime runtime{player.GetScene()};
    engine::test::LoopbackServer server;
    // Atomic because the test writes it while the server's handler reads it on another thread.
    std::atomic<bool> release{false};
    DebugScreen* screen = nullptr;
    std::string savedUrl;
};

TEST_F(DebugConnection, TheTextSaysCheckingUntilTheProbeAnswersThenWhatItFound) {
    DebugScreen::URL = server.Url("/health");
    screen->PrePush();
    // The reply is held back during these frames, so the text has to stay on the checking line
    // while the scene goes on running.
    for (int i = 0; i < 5; ++i) player.Step();
    EXPECT_TRUE(EndsWith("\nError: False\nChecking connection...")) << screen->DebugText->Text();
    // The clipboard already holds the interim text here; the same check after the release shows
    // that it is copied again with the result.
    EXPECT_EQ(Platform::CopiedText(), screen->DebugText->Text());
    release = true;
    RunUntilChecked();
    EXPECT_TRUE(EndsWith("\nActive Connection found.")) << screen->DebugText->Text();
    EXPECT_EQ(Platform::CopiedText(), screen->DebugText->Text());

    // No route is registered for this path, so the server answers at once with 404, without the
    // held handler.
    DebugScreen::URL = server.Url("/missing");  // an HTTP error is no connection
    screen->PrePush();
    RunUntilChecked();
    EXPECT_TRUE(EndsWith("\nNO Connection found.")) << screen->DebugText->Text();
    EXPECT_EQ(Platform::CopiedText(), screen->DebugText->Text());
}
