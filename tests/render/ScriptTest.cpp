/*
 * Exercises three stages of an automated run: script text parsed into commands, commands played as
 * input events frame by frame, and command-line arguments parsed into options. The player tests
 * parse their text first and hand the commands to a ScriptPlayer, where each call to Next stands
 * for one frame and returns a step with events, files to write, a quit flag and an error. The
 * board, the interface and the window are small lambdas given to Next, so expected positions and
 * frame counts can be worked out by hand. The option tests need no player and look at the parsed
 * result, the error text or the usage text.
 */
#include "BuildSettings.h"
#include "app/AppOptions.h"
#include "app/Script.h"
#include "app/ScriptPlayer.h"
#include "engine/input/GamePad.h"

#include <gtest/gtest.h>

using namespace tilvo;
using engine::InputEvent;
using engine::Vector2;
using Kind = InputEvent::Kind;

TEST(ScriptTest, ReadsEveryCommandAndSkipsCommentsAndBlankLines) {
    std::string error;
    const auto commands = Script::Parse(
        "# a run\n\nwait 0.5\ntap 10 20\ntap-piece 011\ndrag 1 2 3 4 0.25\nkey F12\nscreenshot out dir/a b.png\nquit\ntap-ui BoardsRoot/0\ndump-ui ui 1.json\nturn-to 512\n",
        error);
    ASSERT_TRUE(commands) << error;
    ASSERT_EQ(commands->size(), 10u);
    EXPECT_EQ((*commands)[0].kind, ScriptCommand::Kind::Wait);
    EXPECT_FLOAT_EQ((*commands)[0].seconds, 0.5f);
    EXPECT_EQ((*commands)[2].text, "011");
    EXPECT_FLOAT_EQ((*commands)[3].y2, 4.0f);
    // A file name runs to the end of its line, so the spaces in it need no quotes.
    EXPECT_EQ((*commands)[5].text, "out dir/a b.png");
    EXPECT_EQ((*commands)[6].line, 9);
    EXPECT_EQ((*commands)[7].kind, ScriptCommand::Kind::TapUi);
    EXPECT_EQ((*commands)[7].text, "BoardsRoot/0");
    EXPECT_EQ((*commands)[8].kind, ScriptCommand::Kind::DumpUi);
    EXPECT_EQ((*commands)[8].text, "ui 1.json");
    EXPECT_EQ((*commands)[9].kind, ScriptCommand::Kind::TurnTo);
    EXPECT_EQ((*commands)[9].text, "512");
    const auto settle = Script::Parse("settle\nsettle 2.5\n", error);
    ASSERT_TRUE(settle) << error;
    EXPECT_EQ((*settle)[0].kind, ScriptCommand::Kind::Settle);
    // A bare settle gets 10 seconds, while a number after it replaces that default.
    EXPECT_FLOAT_EQ((*settle)[0].seconds, 10.0f);
    EXPECT_FLOAT_EQ((*settle)[1].seconds, 2.5f);
}

TEST(ScriptTest, ABadLineIsAnErrorNamingTheLine) {
    // Each entry breaks one command: a missing, extra, negative or non-numeric argument, or an
    // unknown name. Key and button names are case-sensitive, so "key f12" and "pad a" fail
    // although "key F12" and "pad A" are accepted in other tests.
    for (const char* bad : {"jump 1", "tap 10", "tap 10 x", "wait -1", "drag 1 2 3 4", "screenshot", "quit now", "tap-piece", "tap-ui",
                            "tap-ui a b", "dump-ui", "turn-to", "turn-to 000 001", "key", "key Esc", "key None", "key f12", "pad", "pad Select", "pad a", "pad A B",
                            "settle -1", "settle x", "settle 1 2"}) {
        std::string error;
        EXPECT_FALSE(Script::Parse(std::string("wait 1\n") + bad + "\n", error)) << bad;
        EXPECT_NE(error.find("line 2"), std::string::npos) << error;
    }
    std::string error;
    Script::Parse("key Esc\n", error);
    // rfind with a start position of 0 can match only at the beginning, which makes this a
    // starts-with check; the message may go on after the quoted name.
    EXPECT_EQ(error.rfind("script line 1: unknown key \"Esc\"", 0), 0u) << error;
}

namespace {
// Plays a script in frames of 0.1 s and collects every step. Without a locator of its own a test
// gets one that finds no piece, so a tap-piece then ends in an error.
std::vector<ScriptPlayer::Step> PlayAll(ScriptPlayer& player, ScriptPlayer::LocatePiece locate = {}) {
    if (!locate) locate = [](const std::string&) { return std::optional<Vector2>(); };
    const auto toScreen = [](float x, float y) { return Vector2(x, 600 - y); };  // 600 px tall window
    std::vector<ScriptPlayer::Step> steps;
    // The cap of 1000 frames, 100 s of script time, ends the loop for a player that never
    // finishes; the step counts in the tests then fail instead of the run hanging.
    for (int i = 0; i < 1000 && !player.Finished(); ++i) {
        steps.push_back(player.Next(0.1f, toScreen, locate));
        // The step is stored before this check, so the one that quits or fails is the last in the
        // list and tests can read it there.
        if (steps.back().quit || !steps.back().error.empty()) break;
    }
    return steps;
}
ScriptPlayer Player(const std::string& text) {
    std::string error;
    auto commands = Script::Parse(text, error);
    // An EXPECT, since gtest's fatal ASSERT macros cannot be used in a function that returns a
    // value. After a failed parse the player gets an empty list, so the optional is not
    // dereferenced while empty.
    EXPECT_TRUE(commands) << error;
    return ScriptPlayer(commands ? *commands : std::vector<ScriptCommand>{});
}
}  // namespace

TEST(ScriptPlayerTest, ATapIsTheButtonDownThenUpInTheNextFrameAtTheFlippedPoint) {
    ScriptPlayer player = Player("tap 100 50\n");
    const auto steps = PlayAll(player);
    ASSERT_EQ(steps.size(), 2u);
    // Script coordinates count y from the top and events from the bottom: 50 in a 600 px window
    // becomes 600 - 50 = 550. The move comes before the press in the same frame, so the pointer is
    // already at the point when the button goes down.
    EXPECT_EQ(steps[0].events, (std::vector<InputEvent>{{Kind::MouseMoved, 0, {100, 550}, 0, {}}, {Kind::MouseButtonDown, 0, {100, 550}, 0, {}}}));
    EXPECT_EQ(steps[1].events, (std::vector<InputEvent>{{Kind::MouseButtonUp, 0, {100, 550}, 0, {}}}));
}

TEST(ScriptPlayerTest, WaitsTakeWholeFramesAndScreenshotsFollowTheFrameBefore) {
    ScriptPlayer player = Player("wait 0.3\nscreenshot a.png\nquit\nwait 5\n");
    const auto steps = PlayAll(player);
    // Three frames of 0.1 s use up the wait of 0.3 s. The fourth holds both the screenshot and the
    // quit, since neither takes a frame of its own, and the wait of 5 s after the quit adds no
    // step.
    ASSERT_EQ(steps.size(), 4u);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(steps[static_cast<std::size_t>(i)].events.empty());
    EXPECT_EQ(steps[3].screenshots, std::vector<std::string>{"a.png"});
    EXPECT_TRUE(steps[3].quit);
}

TEST(ScriptPlayerTest, ADragMovesEveryFrameAndEndsAtItsTarget) {
    ScriptPlayer player = Player("drag 0 600 100 500 0.4\n");
    const auto steps = PlayAll(player);
    // One frame for the press, then four of 0.1 s for the 0.4 s of the drag. Step 2 is 0.2 s in,
    // halfway, so x is 50 of 100. The y values flip as for a tap: 600 becomes 0 and the target's
    // 500 becomes 100.
    ASSERT_EQ(steps.size(), 5u);
    EXPECT_EQ(steps[0].events[1], (InputEvent{Kind::MouseButtonDown, 0, {0, 0}, 0, {}}));
    EXPECT_EQ(steps[2].events[0].kind, Kind::MouseMoved);
    EXPECT_NEAR(steps[2].events[0].position.x, 50.0f, 1e-3f);
    const auto& last = steps.back().events;
    ASSERT_EQ(last.size(), 2u);
    EXPECT_EQ(last[1], (InputEvent{Kind::MouseButtonUp, 0, {100, 100}, 0, {}}));
}

TEST(ScriptPlayerTest, APadLinePressesTheButtonForOneFrame) {
    ScriptPlayer player = Player("pad DPadDown\npad A\n");
    const auto steps = PlayAll(player);
    // Each pad line takes two frames, down and then up, so the second button goes down only after
    // the first has been released.
    ASSERT_EQ(steps.size(), 4u);
    // Pad events carry the button's number in touchId, the field that is 0 for the mouse and key
    // events here.
    EXPECT_EQ(steps[0].events, (std::vector<InputEvent>{{Kind::PadButtonDown, static_cast<int>(engine::PadButton::DPadDown), {}, 0, {}}}));
    EXPECT_EQ(steps[1].events, (std::vector<InputEvent>{{Kind::PadButtonUp, static_cast<int>(engine::PadButton::DPadDown), {}, 0, {}}}));
    EXPECT_EQ(steps[2].events[0].touchId, static_cast<int>(engine::PadButton::A));
    EXPECT_EQ(steps[3].events[0].kind, Kind::PadButtonUp);
}

TEST(ScriptPlayerTest, TapPieceTapsWhereThePieceIsAndFailsWhenItIsNot) {
    ScriptPlayer found = Player("tap-piece 000\nkey Space\n");
    const auto steps = PlayAll(found, [](const std::string& name) { return name == "000" ? std::optional<Vector2>(Vector2{7, 9}) : std::nullopt; });
    ASSERT_EQ(steps.size(), 4u);
    // The locator's answer is used as it is. It is already in event coordinates, so y stays 9;
    // passing it through toScreen would give 591.
    EXPECT_EQ(steps[0].events[0].position, (Vector2{7, 9}));
    // A key event names its key in the last field, as text, and leaves the position at its
    // default.
    EXPECT_EQ(steps[2].events[0], (InputEvent{Kind::KeyDown, 0, {}, 0, "Space"}));
    EXPECT_EQ(steps[3].events[0].kind, Kind::KeyUp);

    ScriptPlayer missing = Player("tap-piece 999\n");
    const auto failed = PlayAll(missing);
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_NE(failed[0].error.find("999"), std::string::npos);
}

TEST(ScriptPlayerTest, TapUiTapsTheFoundElementAndFailsNamingItsLineWhenNoneIsShown) {
    // The element locator is a further argument of Next that PlayAll does not pass on, so this
    // test calls Next itself, frame by frame.
    const ScriptPlayer::LocateElement locate = [](const std::string& name) {
        return name == "OnClickMainMenuPlay" ? std::optional<Vector2>(Vector2{320, 40}) : std::nullopt;
    };
    const auto noPiece = [](const std::string&) { return std::optional<Vector2>(); };
    const auto toScreen = [](float x, float y) { return Vector2(x, 600 - y); };
    ScriptPlayer found = Player("tap-ui OnClickMainMenuPlay\ndump-ui a.json\nscreenshot a.png\n");
    const auto down = found.Next(0.1f, toScreen, noPiece, locate);
    EXPECT_EQ(down.events, (std::vector<InputEvent>{{Kind::MouseMoved, 0, {320, 40}, 0, {}}, {Kind::MouseButtonDown, 0, {320, 40}, 0, {}}}));
    const auto up = found.Next(0.1f, toScreen, noPiece, locate);
    EXPECT_EQ(up.events, (std::vector<InputEvent>{{Kind::MouseButtonUp, 0, {320, 40}, 0, {}}}));
    // The dump and the screenshot share one step, so the picture and the element list describe the
    // same frame and can be compared.
    const auto dumped = found.Next(0.1f, toScreen, noPiece, locate);
    EXPECT_EQ(dumped.interfaceDumps, std::vector<std::string>{"a.json"});
    EXPECT_EQ(dumped.screenshots, std::vector<std::string>{"a.png"}) << "of the same frame";
    EXPECT_TRUE(found.Finished());

    ScriptPlayer missing = Player("wait 0\ntap-ui CloseGameOver\n");
    const auto failed = missing.Next(0.1f, toScreen, noPiece, locate);
    EXPECT_EQ(failed.error, "script line 2: no interface element \"CloseGameOver\" on screen");
    ScriptPlayer blind = Player("tap-ui OnClickMainMenuPlay\n");
    EXPECT_FALSE(blind.Next(0.1f, toScreen, noPiece).error.empty()) << "a run that cannot look at the interface finds nothing";
}

TEST(AppOptionsTest, ReadsTheFlagsAndRejectsBadOnes) {
    std::string error;
    const auto options = AppOptions::Parse({"--script", "s.txt", "--data-dir", "/tmp/d", "--window", "800x600"}, error);
    ASSERT_TRUE(options) << error;
    EXPECT_EQ(options->scriptFile, "s.txt");
    EXPECT_EQ(options->dataDir, "/tmp/d");
    EXPECT_EQ(options->windowWidth, 800);
    EXPECT_EQ(options->windowHeight, 600);
    EXPECT_FALSE(options->gles);
    EXPECT_TRUE(AppOptions::Parse({"--gles"}, error)->gles);
    for (const std::vector<std::string>& bad : std::vector<std::vector<std::string>>{{"--window", "800"}, {"--window", "80x60x1"}, {"--script"}, {"--fast"}})
        EXPECT_FALSE(AppOptions::Parse(bad, error)) << bad[0];
    EXPECT_TRUE(AppOptions::Parse({"--help"}, error)->help);
    // Empty means that no backend was given, which leaves the choice to the code that uses the
    // options.
    EXPECT_TRUE(options->backendUrl.empty()) << "the build's backend unless told";
    // The address is kept exactly as typed, with its trailing slash.
    EXPECT_EQ(AppOptions::Parse({"--backend", "https://play.example.org/"}, error)->backendUrl, "https://play.example.org/");
    // In order: no scheme, a scheme other than http or https, no host, a path without a host, a
    // query, and a space in the host.
    for (const char* bad : {"play.example.org", "ftp://host", "http://", "http:///path", "http://host/?x=1", "http://ho st"}) {
        EXPECT_FALSE(AppOptions::Parse({"--backend", bad}, error)) << bad;
        EXPECT_NE(error.find("--backend"), std::string::npos) << error;
    }
    EXPECT_FALSE(AppOptions::Parse({"--backend"}, error));
    EXPECT_NE(AppOptions::Usage().find("--backend URL"), std::string::npos);
    // The level is an optional, so an unset one can be told from an explicit choice of info.
    EXPECT_FALSE(options->logLevel) << "TILVO_LOG_LEVEL or info unless told";
    EXPECT_EQ(AppOptions::Parse({"--log-level", "debug"}, error)->logLevel, tilvo::engine::LogLevel::Debug);
    EXPECT_EQ(AppOptions::Parse({"--log-level", "warning"}, error)->logLevel, tilvo::engine::LogLevel::Warning);
    EXPECT_FALSE(AppOptions::Parse({"--log-level", "loud"}, error));
    EXPECT_NE(error.find("error, warning, info or debug"), std::string::npos) << error;
    EXPECT_TRUE(AppOptions::Parse({"--fullscreen"}, error)->fullscreen);
    EXPECT_FALSE(options->fullscreen);
    EXPECT_TRUE(AppOptions::Parse({"--version"}, error)->version);
    EXPECT_EQ(AppOptions::VersionText(), std::string("tilvo ") + tilvo::build::PackageVersion + "\n");
}

// The help names every script command and, in a player's build, none of the developer keys.
TEST(AppOptionsTest, TheHelpListsWhatThisBuildDoes) {
    const std::string usage = AppOptions::Usage();
    EXPECT_EQ(usage.rfind("Usage: tilvo", 0), 0u) << "the first line, as manual pages read it";
    for (const char* command : {"wait S", "settle [S]", "tap X Y", "tap-piece NAME", "tap-ui NAME", "drag X1 Y1 X2 Y2 S", "key NAME", "pad BUTTON",
                                "turn-to NAME", "screenshot FILE", "dump-ui FILE", "quit", "F11 or Alt+Enter"})
        EXPECT_NE(usage.find(command), std::string::npos) << command;
    // The space after F1 matters: plain "F1" would also match "F11 or Alt+Enter", which every
    // build lists. The comparison works both ways, so a developer build must show these keys and
    // any other build must not.
    for (const char* developerKey : {"F12", "F1 ", "F2 ", "F3 "})
        EXPECT_EQ(usage.find(developerKey) != std::string::npos, tilvo::build::DeveloperShortcuts) << developerKey;
}

TEST(AppOptionsTest, TakesAnotherSignInProviderAndAppIdForDevelopment) {
    std::string error;
    const auto options = AppOptions::Parse({"--identity-provider", "http://127.0.0.1:8790", "--fb-app-id", "1234"}, error);
    ASSERT_TRUE(options) << error;
    EXPECT_EQ(options->identityProvider, "http://127.0.0.1:8790");
    EXPECT_EQ(options->fbAppId, "1234");
    for (const char* bad : {"127.0.0.1:8790", "http://127.0.0.1:8790/?x=1"}) {
        EXPECT_FALSE(AppOptions::Parse({"--identity-provider", bad}, error)) << bad;
        EXPECT_NE(error.find("--identity-provider"), std::string::npos) << error;
    }
    // An app id with "&" and "=" in it is refused; in a query string it would read as a second
    // parameter.
    EXPECT_FALSE(AppOptions::Parse({"--fb-app-id", "12&redirect_uri=x"}, error));
    EXPECT_NE(AppOptions::Usage().find("--identity-provider URL"), std::string::npos);
}

TEST(AppOptionsTest, PacingAndSmoothingTakeWholeNumbersAndDefaultToAutomatic) {
    std::string error;
    const auto plain = AppOptions::Parse({}, error);
    EXPECT_TRUE(plain->vsync);
    // -1 marks a value that was not given. The flags refuse "-1" below, so it cannot be confused
    // with a typed number, while an explicit 0 is accepted for --multisample.
    EXPECT_EQ(plain->maxFps, -1) << "60, or no limit for a scripted run";
    EXPECT_EQ(plain->multisample, -1) << "4, or none on software GL";
    const auto set = AppOptions::Parse({"--no-vsync", "--max-fps", "30", "--multisample", "0"}, error);
    ASSERT_TRUE(set) << error;
    EXPECT_FALSE(set->vsync);
    EXPECT_EQ(set->maxFps, 30);
    EXPECT_EQ(set->multisample, 0);
    for (const char* flag : {"--max-fps", "--multisample"}) {
        // No digits, a sign, trailing text after the digits, and a number that is too large: the
        // whole argument has to be a number in range.
        for (const char* bad : {"", "-1", "4x", "1001"}) {
            EXPECT_FALSE(AppOptions::Parse({flag, bad}, error)) << flag << " " << bad;
            EXPECT_NE(error.find(flag), std::string::npos) << error;
        }
        EXPECT_FALSE(AppOptions::Parse({flag}, error)) << flag << " without a value";
    }
}

TEST(AppOptionsTest, OpensOnlyGameLinks) {
    std::string error;
    EXPECT_TRUE(AppOptions::Parse({}, error)->openUrl.empty()) << "a normal launch";
    EXPECT_EQ(AppOptions::Parse({"--open-url", "tilvo://play?board=cube2x2"}, error)->openUrl, "tilvo://play?board=cube2x2");
    // The scheme must be lower case and followed by "//" and something more, without a space or
    // line break.
    for (const char* bad : {"https://tilvo.example.org/play", "tilvo:play", "TILVO://play", "tilvo://", "tilvo://a b", "tilvo://a\nb", "file:///etc"}) {
        // Cleared each time, since the text left by the previous link would satisfy the check on
        // the message by itself.
        error.clear();
        EXPECT_FALSE(AppOptions::Parse({"--open-url", bad}, error)) << bad;
        EXPECT_NE(error.find("--open-url takes a tilvo:// link"), std::string::npos) << error;
    }
    // What the refusal echoes of the link is escaped and short.
    error.clear();
    // The link holds ESC ]0; ... BEL, which sets the window title in many terminals if printed
    // raw, then a newline and 10,000 letters. Control bytes must come back as visible \x1b, \x07
    // and \x0a, and the message must stay under 2,200 characters, so the long tail has to be cut.
    EXPECT_FALSE(AppOptions::Parse({"--open-url", "x\x1b]0;owned\x07\n" + std::string(10'000, 'y')}, error));
    EXPECT_NE(error.find("x\\x1b]0;owned\\x07\\x0a"), std::string::npos) << error.substr(0, 200);
    EXPECT_EQ(error.find('\x1b'), std::string::npos);
    EXPECT_LT(error.size(), 2'200u);
    EXPECT_FALSE(AppOptions::Parse({"--open-url"}, error));
    EXPECT_EQ(error, "--open-url needs a value");
    EXPECT_NE(AppOptions::Usage().find("--open-url URL"), std::string::npos);
}

// turn-to against a board that answers as told: what the script holds down and how it ends.
TEST(ScriptPlayerTest, TurnToHoldsTheKeyTowardsThePieceAndEndsOnlyAtRest) {
    using engine::Vector3;
    struct Case {
        const char* name;
        std::optional<Vector3> facing;  // constant: the board never turns
        std::vector<InputEvent> firstEvents;
        std::string error;  // empty: finishes
    };
    // The facing vector's z points at the camera, so (0, 0, 1) needs no turn. Otherwise the larger
    // of x and y decides the key: x = 0.8 against y = 0.1 gives A, and y = 0.9 against x = 0.1
    // gives S. As these boards never turn, a held key leads to the error in the end.
    const Case cases[] = {
        {"already facing: no key, done once at rest", Vector3(0, 0, 1), {}, ""},
        {"facing right: drag left", Vector3(0.8f, 0.1f, 0.2f), {{Kind::KeyDown, 0, {}, 0, "A"}}, "script line 1: piece \"123\" did not come to face the camera"},
        {"facing left: drag right", Vector3(-0.8f, 0.1f, 0.2f), {{Kind::KeyDown, 0, {}, 0, "D"}}, "script line 1: piece \"123\" did not come to face the camera"},
        {"facing up: drag down", Vector3(0.1f, 0.9f, 0.1f), {{Kind::KeyDown, 0, {}, 0, "S"}}, "script line 1: piece \"123\" did not come to face the camera"},
        {"facing down: drag up", Vector3(0.1f, -0.9f, 0.1f), {{Kind::KeyDown, 0, {}, 0, "W"}}, "script line 1: piece \"123\" did not come to face the camera"},
        {"no such piece", std::nullopt, {}, "script line 1: no piece \"123\" on the board"},
    };
    const auto noPiece = [](const std::string&) { return std::optional<Vector2>(); };
    const auto toScreen = [](float x, float y) { return Vector2(x, 600 - y); };
    for (const Case& c : cases) {
        const ScriptPlayer::PieceFacing facing = [&c](const std::string& name) { return name == "123" ? c.facing : std::nullopt; };
        ScriptPlayer player = Player("turn-to 123\n");
        std::vector<ScriptPlayer::Step> steps;
        // 1000 frames of 0.1 s are 100 s, well past the 30 s after which turn-to gives up, so the
        // player's own limit ends the loop and not this one.
        for (int i = 0; i < 1000 && !player.Finished(); ++i) {
            steps.push_back(player.Next(0.1f, toScreen, noPiece, {}, facing));
            if (!steps.back().error.empty()) break;
        }
        ASSERT_FALSE(steps.empty()) << c.name;
        EXPECT_EQ(steps.front().events, c.firstEvents) << c.name;
        EXPECT_EQ(steps.back().error, c.error) << c.name;
        if (c.error.empty()) {
            EXPECT_EQ(steps.size(), 2u) << c.name << ": one frame to see it, one to see it rest";
        } else if (c.facing) {
            // 30 s are 300 frames of 0.1 s; the margin of ten allows for rounding as the frame
            // times add up.
            EXPECT_GT(steps.size(), 290u) << c.name << ": gave up before its 30 s";
        }
        // The key goes down once and is not sent again, and the step that gives up holds no key-up
        // either.
        for (std::size_t i = 1; i < steps.size(); ++i) EXPECT_TRUE(steps[i].events.empty()) << c.name << ": the key stays held, step " << i;
    }
}
