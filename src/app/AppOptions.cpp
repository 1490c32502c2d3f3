#include "app/AppOptions.h"

#include <charconv>

namespace tilvo {

namespace {
bool ParseSize(const std::string& text, int& w, int& h) {
    const auto x = text.find('x');
    if (x == std::string::npos) return false;
    const char* begin = text.data();
    const auto [endW, errW] = std::from_chars(begin, begin + x, w);
    const auto [endH, errH] = std::from_chars(begin + x + 1, begin + text.size(), h);
    return errW == std::errc() && errH == std::errc() && endW == begin + x && endH == begin + text.size() && w >= 64 && h >= 64 &&
           w <= 16384 && h <= 16384;
}
}  // namespace

std::optional<AppOptions> AppOptions::Parse(const std::vector<std::string>& arguments, std::string& error) {
    AppOptions options;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& a = arguments[i];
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
        } else if (a == "--window") {
            std::string size;
            if (!value(size)) return std::nullopt;
            if (!ParseSize(size, options.windowWidth, options.windowHeight)) {
                error = "--window takes WIDTHxHEIGHT, e.g. 1280x720, not \"" + size + "\"";
                return std::nullopt;
            }
        } else {
            error = "unknown option \"" + a + "\"";
            return std::nullopt;
        }
    }
    return options;
}

std::string AppOptions::Usage() {
    return "usage: tilvo [options]\n"
           "  --script FILE     run the timed input in FILE at a fixed time step, then exit\n"
           "                    (lines: wait S | tap X Y | tap-piece NAME | drag X1 Y1 X2 Y2 S |\n"
           "                     key NAME | screenshot FILE | quit; X Y in window pixels from the top left)\n"
           "  --data-dir DIR    where the saves go (default: the per-user data folder)\n"
           "  --window WxH      window size in points (default 1280x720)\n"
           "  --font-dir DIR    folder with DejaVuSans.ttf and DejaVuSans-Bold.ttf\n"
           "  --content-dir DIR built game content (theme asset groups)\n"
           "  --gles            draw through OpenGL ES 3.0, as phones do\n"
           "  --help            this text\n"
           "keys: F12 writes a screenshot to the data folder; F1 frame rate, F2 memory, F3 device readouts\n";
}

}  // namespace tilvo
