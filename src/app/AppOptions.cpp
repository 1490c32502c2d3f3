/*
 * Turns the command line into an AppOptions value and builds the help and version texts. Parse
 * walks the arguments once: a flag either sets a switch or takes the argument after it, and values
 * that must have a certain form are checked before the walk goes on. The first fault ends it with
 * a message and no options, so a half-filled result never reaches the caller. Fields whose flag is
 * absent keep the defaults of the struct. Nothing is printed here; help and version are only
 * recorded for the caller.
 */
#include "app/AppOptions.h"

#include "BuildSettings.h"
#include "engine/core/Credentials.h"

#include <charconv>
#include <cstdlib>
#include <string_view>

namespace tilvo {

namespace {
// Splits at the first 'x' and reads a number on each side: "1280x720" has it at index 4, giving
// 1280 and 720. It writes w and h as it goes, so "1280x" changes w and still fails; the caller
// must drop both on false.
bool ParseSize(const std::string& text, int& w, int& h) {
    const auto x = text.find('x');
    if (x == std::string::npos) return false;
    const char* begin = text.data();
    const auto [endW, errW] = std::from_chars(begin, begin + x, w);
    const auto [endH, errH] = std::from_chars(begin + x + 1, begin + text.size(), h);
    // Each number must end exactly where its part ends, which turns away "1280x720p" and "12
    // 80x720". A minus sign does parse, and the lower bound of 64 then refuses it.
    return errW == std::errc() && errH == std::errc() && endW == begin + x && endH == begin + text.size() && w >= 64 && h >= 64 &&
           w <= 16384 && h <= 16384;
}
// An http(s) base URL with a host; the services' paths are added to it.
bool IsBaseUrl(const std::string& url) {
    for (const std::string_view scheme : {"http://", "https://"}) {
        if (!url.starts_with(scheme)) continue;
        const std::string_view rest = std::string_view(url).substr(scheme.size());
        const auto host = rest.substr(0, rest.find_first_of("/?#"));
        // A path may follow the host, but a query or fragment may not: a path added after one
        // would become part of it.
        return !host.empty() && rest.find_first_of("?# ") == std::string_view::npos;
    }
    return false;
}
// A link into the game: the tilvo scheme and something after it, no spaces or control characters
// (it is written to the log and sent to the backend as it is).
bool IsGameLink(const std::string& url) {
    constexpr std::string_view scheme = "tilvo://";
    if (!url.starts_with(scheme) || url.size() == scheme.size()) return false;
    // The cast matters where char is signed: bytes of UTF-8 text would be negative there and count
    // as control characters. With it they pass.
    for (const char c : url)
        if (static_cast<unsigned char>(c) <= ' ' || c == '\x7f') return false;
    return true;
}
}  // namespace

// Expects the arguments without the program's name, which would be refused as an unknown option. A
// repeated flag overwrites the earlier value, and --help does not stop the walk, so a bad option
// after it still fails. On success error is left as it was.
std::optional<AppOptions> AppOptions::Parse(const std::vector<std::string>& arguments, std::string& error) {
    AppOptions options;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& a = arguments[i];
        // Moves the loop's own index, so the value is not read again as a flag. It takes the next
        // argument whatever it looks like: "--script --gles" names a script file "--gles".
        auto value = [&](std::string& out) {
            if (i + 1 >= arguments.size()) {
                error = a + " needs a value";
                return false;
            }
            out = arguments[++i];
            return true;
        };
        if (a == "--help" || a == "-h") {
            options.help = true;
        } else if (a == "--version") {
            options.version = true;
        } else if (a == "--fullscreen") {
            options.fullscreen = true;
        } else if (a == "--gles") {
            options.gles = true;
        } else if (a == "--script") {
            if (!value(options.scriptFile)) return std::nullopt;
        } else if (a == "--data-dir") {
            if (!value(options.dataDir)) return std::nullopt;
        } else if (a == "--font-dir") {
            if (!value(options.fontDir)) return std::nullopt;
        } else if (a == "--content-dir") {
            if (!value(options.contentDir)) return std::nullopt;
        } else if (a == "--backend") {
            if (!value(options.backendUrl)) return std::nullopt;
            if (!IsBaseUrl(options.backendUrl)) {
                error = "--backend takes a base URL, e.g. http://127.0.0.1:8787, not \"" + options.backendUrl + "\"";
                return std::nullopt;
            }
        } else if (a == "--identity-provider") {
            if (!value(options.identityProvider)) return std::nullopt;
            if (!IsBaseUrl(options.identityProvider)) {
                error = "--identity-provider takes a base URL, e.g. http://127.0.0.1:8790, not \"" + options.identityProvider + "\"";
                return std::nullopt;
            }
        } else if (a == "--fb-app-id") {
            if (!value(options.fbAppId)) return std::nullopt;
            // An empty id is refused because Application::Run reads an empty fbAppId as the flag
            // not being given.
            if (options.fbAppId.empty() || options.fbAppId.find_first_of("&?#/ ") != std::string::npos) {
                error = "--fb-app-id takes a Facebook app id, not \"" + options.fbAppId + "\"";
                return std::nullopt;
            }
        } else if (a == "--open-url") {
            if (!value(options.openUrl)) return std::nullopt;
            if (!IsGameLink(options.openUrl)) {
                // A refused link may hold the very control characters IsGameLink looks for, so it
                // goes through ReplyForLog before it joins the message.
                error = "--open-url takes a tilvo:// link, e.g. tilvo://play, not \"" + engine::ReplyForLog(options.openUrl) + "\"";
                return std::nullopt;
            }
        } else if (a == "--log-level") {
            std::string level;
            if (!value(level)) return std::nullopt;
            options.logLevel = engine::ParseLogLevel(level);
            if (!options.logLevel) {
                error = "--log-level takes error, warning, info or debug, not \"" + level + "\"";
                return std::nullopt;
            }
        } else if (a == "--no-vsync") {
            options.vsync = false;
        } else if (a == "--max-fps" || a == "--multisample") {
            std::string number;
            if (!value(number)) return std::nullopt;
            // Both flags share one range check; only the field written differs.
            int& into = a == "--max-fps" ? options.maxFps : options.multisample;
            char* end = nullptr;
            const long n = std::strtol(number.c_str(), &end, 10);
            // For an empty text strtol stops at once on the terminator and returns 0, which would
            // pass as "no limit" without the first test. "60fps" stops at 'f'. A number too big
            // for long comes back as the largest long and fails the upper bound. Negative numbers
            // are refused, so -1 in these fields still means "not given".
            if (number.empty() || *end != '\0' || n < 0 || n > 1000) {
                error = a + " takes a whole number from 0 to 1000, not \"" + number + "\"";
                return std::nullopt;
            }
            into = static_cast<int>(n);
        } else if (a == "--window") {
            std::string size;
            if (!value(size)) return std::nullopt;
            if (!ParseSize(size, options.windowWidth, options.windowHeight)) {
                error = "--window takes WIDTHxHEIGHT, e.g. 1280x720, not \"" + size + "\"";
                return std::nullopt;
            }
        } else {
            // Bare words end up here too, as there are no positional arguments.
            error = "unknown option \"" + a + "\"";
            return std::nullopt;
        }
    }
    return options;
}

std::string AppOptions::Usage() {
    // Nothing ties this text to Parse or to the defaults, so a new flag or a changed default has
    // to be written here as well. The frame limit of 60, for one, is chosen in Application::Run.
    std::string text =
        "Usage: tilvo [options]\n"
        "Turn the cube, turn up two pieces at a time and find every pair.\n"
        "\n"
        "  --fullscreen      fill the display (F11 or Alt+Enter toggles it; the choice is remembered)\n"
        "  --window WxH      window size in points (default 1280x720; 540x960 is a phone held upright),\n"
        "                    scaled by the display's scale\n"
        "  --data-dir DIR    where the saves, settings and cache go (default: $XDG_DATA_HOME/tilvo,\n"
        "                    $XDG_CONFIG_HOME/tilvo and $XDG_CACHE_HOME/tilvo)\n"
        "  --open-url URL    start as if opened through this tilvo:// link\n"
        "  --backend URL     another backend, e.g. http://127.0.0.1:9000: its /config, /health, downloads\n"
        "                    and analytics are used instead of the build's settings\n"
        "  --identity-provider URL\n"
        "                    another Facebook for sign-in, e.g. a local fake: URL/dialog/oauth, URL/oauth/access_token\n"
        "                    and the Graph API at URL, instead of the build's settings\n"
        "  --fb-app-id ID    another Facebook app id than the build's\n"
        "  --font-dir DIR    folder with DejaVuSans.ttf and DejaVuSans-Bold.ttf\n"
        "  --content-dir DIR built game content (theme asset groups)\n"
        "  --gles            draw through OpenGL ES 3.0, as phones do\n"
        "  --no-vsync        do not wait for the display's refresh (the frame limiter paces frames)\n"
        "  --max-fps N       at most N frames a second, sleeping in between (default 60; 0: no limit;\n"
        "                    scripted runs have none unless given)\n"
        "  --multisample N   N samples a pixel for smooth edges where the display offers it (default 4,\n"
        "                    none on software GL, where it costs more than the frame budget allows)\n"
        "  --log-level LEVEL the least severe log lines written to stderr: error, warning, info (the default,\n"
        "                    or $TILVO_LOG_LEVEL) or debug\n"
        "  --script FILE     run the timed input in FILE at a fixed time step, then exit; one command a line:\n"
        "                      wait S | settle [S] | tap X Y | tap-piece NAME | tap-ui NAME | drag X1 Y1 X2 Y2 S |\n"
        "                      key NAME | pad BUTTON | turn-to NAME | screenshot FILE | dump-ui FILE | quit\n"
        "                    (X Y in window pixels from the top left; tap-ui NAME: an element's name, the end\n"
        "                     of its path or its button's handler, e.g. OnClickMainMenuPlay; pad BUTTON: a game\n"
        "                     controller button, e.g. A or DPadDown; turn-to NAME: turn the board until the\n"
        "                     piece NAME faces the camera; settle [S]: run until no request or download is\n"
        "                     on its way, at most S seconds of real time; dump-ui writes the shown interface\n"
        "                     as JSON)\n"
        "  --help            this text\n"
        "  --version         the game's version\n"
        "\n"
        "Keys: arrows or W A S D turn the board, + and - zoom, Enter or Space takes the focused choice,\n"
        "Escape goes back; F11 or Alt+Enter toggles fullscreen.\n";
    // Application::Run handles F12 and F1 to F3 under this same build switch, so the help lists
    // them only where they work.
    if (build::DeveloperShortcuts)
        text += "Developer keys (this build only): F12 writes a screenshot to the data folder; F1 frame rate, F2 memory,\n"
                "F3 device readouts; back-quote, then R random match, Q end game, S force save, T tutorial board.\n";
    return text;
}

// Ends with a newline, as Usage does, so either text can be written out as it is.
std::string AppOptions::VersionText() { return std::string("tilvo ") + build::PackageVersion + "\n"; }

}  // namespace tilvo
