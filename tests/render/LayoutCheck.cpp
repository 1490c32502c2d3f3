// Checks interface dumps (a script's dump-ui) for layout faults a player would see:
//   - a shown element that leaves the window;
//   - two controls (buttons, toggles, sliders, anything that takes taps) on top of each other;
//   - two texts on top of each other, or a text over a control that it is not the caption of;
//   - a caption whose text spills out of its own control;
//   - the focus ring reaching onto a control next to the one it marks;
//   - the board (the dump's "playfield") leaving the window, under a text or control of the
//     in-game display drawn over it, or, on a screen held upright, narrower than four fifths of it.
// Texts count where their text is drawn ("textRect", when the dump has it) and only when they
// say something. Left alone, since they overlap by design: full-window backdrops, images
// (pictures, icons, fills under their labels), containers (panels) over their content, an
// element and its own descendants, and elements of different layers (stacked screens, a dialog
// over a screen, the in-game display under both).
//   render_layout_check [--expect-top SCREEN|none] DUMP...
// Exit 0 when every dump is clean (and the top screen is the expected one), 1 on faults, 2 when
// a dump cannot be read.
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {
using Json = nlohmann::json;
constexpr double Slack = 1.0;  // window pixels: rounding and anti-aliased edges

struct Box {
    double x = 0, y = 0, w = 0, h = 0;
    double Right() const { return x + w; }
    double Bottom() const { return y + h; }
};

struct Element {
    std::string path, kind, text, layer;
    Box box;  // where it shows: the drawn text for texts, else its rectangle
    bool control = false;
    bool content = false;   // a text that says something, or a control
    bool takesTaps = false;  // a tap on it would reach it now
};

constexpr double UprightBoardShare = 0.8;  // of the window's width, the least a board spans held upright

std::optional<Box> ReadBox(const Json& j) {
    if (!j.is_array() || j.size() != 4) return std::nullopt;
    for (const Json& v : j)
        if (!v.is_number()) return std::nullopt;
    return Box{j[0].get<double>(), j[1].get<double>(), j[2].get<double>(), j[3].get<double>()};
}

std::string Show(const Box& b) {
    char text[96];
    std::snprintf(text, sizeof text, "[%.1f,%.1f,%.1f,%.1f]", b.x, b.y, b.w, b.h);
    return text;
}

bool Within(const std::string& path, const std::string& ancestor) { return path.size() > ancestor.size() && path.starts_with(ancestor) && path[ancestor.size()] == '/'; }

bool Overlap(const Box& a, const Box& b) {
    const double w = std::min(a.Right(), b.Right()) - std::max(a.x, b.x);
    const double h = std::min(a.Bottom(), b.Bottom()) - std::max(a.y, b.y);
    return w > Slack && h > Slack;
}

bool Inside(const Box& inner, const Box& outer) {
    return inner.x >= outer.x - Slack && inner.y >= outer.y - Slack && inner.Right() <= outer.Right() + Slack && inner.Bottom() <= outer.Bottom() + Slack;
}

// Faults of one dump; `error` set when it cannot be read.
std::vector<std::string> Faults(const Json& dump, std::string& error) {
    std::vector<std::string> faults;
    const auto window = ReadBox(Json::array({0, 0, dump.value("/window/0"_json_pointer, -1.0), dump.value("/window/1"_json_pointer, -1.0)}));
    if (!window || window->w <= 0 || window->h <= 0 || !dump.contains("elements") || !dump["elements"].is_array()) {
        error = "no \"window\" [w,h] or \"elements\" list";
        return faults;
    }
    std::vector<Element> elements;
    for (const Json& j : dump["elements"]) {
        const auto rect = j.is_object() ? ReadBox(j.value("rect", Json())) : std::nullopt;
        if (!rect || !j.value("path", Json()).is_string()) {
            error = "an element without \"path\" or \"rect\": " + j.dump();
            return faults;
        }
        Element e;
        e.path = j["path"].get<std::string>();
        e.kind = j.value("kind", std::string());
        e.text = j.value("text", Json()).is_string() ? j["text"].get<std::string>() : std::string();
        e.layer = j.value("layer", Json()).is_string() ? j["layer"].get<std::string>() : std::string();
        e.box = *rect;
        if (e.box.w <= 0 || e.box.h <= 0) continue;  // draws nothing
        const bool backdrop = Inside(*window, e.box);
        if (backdrop) continue;
        if (e.kind == "text") {
            if (e.text.empty()) continue;  // an empty label draws nothing
            if (const auto drawn = ReadBox(j.value("textRect", Json()))) e.box = *drawn;
            if (e.box.w <= 0 || e.box.h <= 0) continue;  // its text scrolled out of its list's view
        }
        e.takesTaps = j.value("interactable", false);
        e.control = e.kind == "button" || e.kind == "toggle" || e.kind == "slider" || e.takesTaps;
        e.content = e.control || e.kind == "text";
        elements.push_back(std::move(e));
    }
    std::optional<Box> ring;  // the focus ring, while it shows
    for (const Json& j : dump["elements"])
        if (const std::string path = j.value("path", std::string()); path.ends_with("/FocusRing")) ring = ReadBox(j.value("rect", Json()));

    for (const Element& e : elements)
        if (!Inside(e.box, *window)) faults.push_back("leaves the window " + Show(*window) + ": " + e.path + " " + Show(e.box));
    for (std::size_t i = 0; i < elements.size(); ++i) {
        const Element& a = elements[i];
        if (!a.content) continue;
        for (std::size_t k = i + 1; k < elements.size(); ++k) {
            const Element& b = elements[k];
            if (!b.content || a.layer != b.layer || Within(a.path, b.path) || Within(b.path, a.path) || !Overlap(a.box, b.box)) continue;
            const char* what = a.control && b.control ? "controls overlap" : !a.control && !b.control ? "texts overlap" : "text over a control";
            faults.push_back(std::string(what) + ": " + a.path + " " + Show(a.box) + " and " + b.path + " " + Show(b.box));
        }
    }
    // The ring goes round the control it marks, and not onto the ones beside it.
    if (ring) {
        for (const Element& e : elements)
            if (e.takesTaps && e.control && !Inside(e.box, *ring) && Overlap(e.box, *ring))
                faults.push_back("focus ring over a neighbour: " + e.path + " " + Show(e.box) + " under the ring " + Show(*ring));
    }
    // The board: in the window, clear of the display over it, and big enough held upright.
    if (const Json& field = dump.value("playfield", Json()); field.is_object()) {
        const auto board = ReadBox(field.value("rect", Json()));
        const std::string layer = field.value("layer", std::string());
        if (board) {
            if (!Inside(*board, *window)) faults.push_back("the board leaves the window " + Show(*window) + ": " + Show(*board));
            for (const Element& e : elements)
                if (e.content && (e.layer == layer || e.layer.starts_with(layer + "/")) && Overlap(e.box, *board))
                    faults.push_back("over the board: " + e.path + " " + Show(e.box) + " on the board " + Show(*board));
            if (window->w < window->h && board->w < window->w * UprightBoardShare - Slack)
                faults.push_back("the board is small held upright: " + Show(*board) + " spans less than " +
                                 std::to_string(static_cast<int>(UprightBoardShare * 100)) + "% of the window's width");
        }
    }
    // A caption belongs inside the nearest control around it.
    for (const Element& text : elements) {
        if (text.kind != "text") continue;
        const Element* owner = nullptr;
        for (const Element& c : elements)
            if (c.control && Within(text.path, c.path) && (!owner || c.path.size() > owner->path.size())) owner = &c;
        if (owner && !Inside(text.box, owner->box))
            faults.push_back("caption spills out of its control: " + text.path + " " + Show(text.box) + " outside " + owner->path + " " + Show(owner->box));
    }
    return faults;
}

std::string TopScreen(const Json& dump) {
    const Json screens = dump.value("screens", Json::array());
    return screens.is_array() && !screens.empty() && screens.back().is_string() ? screens.back().get<std::string>() : "none";
}
}  // namespace

int main(int argc, char** argv) {
    std::optional<std::string> expectTop;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--expect-top" && i + 1 < argc) {
            expectTop = argv[++i];
        } else {
            files.push_back(a);
        }
    }
    if (files.empty()) {
        std::fputs("usage: render_layout_check [--expect-top SCREEN|none] DUMP...\n", stderr);
        return 2;
    }
    int status = 0;
    for (const std::string& file : files) {
        std::ifstream in(file);
        const Json dump = Json::parse(in, nullptr, false);
        std::string error;
        const auto faults = dump.is_discarded() ? std::vector<std::string>{} : Faults(dump, error);
        if (dump.is_discarded() || !error.empty()) {
            std::fprintf(stderr, "layout: %s: cannot read: %s\n", file.c_str(), dump.is_discarded() ? "not JSON" : error.c_str());
            return 2;
        }
        for (const std::string& fault : faults) std::printf("layout: %s: %s\n", file.c_str(), fault.c_str());
        if (!faults.empty()) status = 1;
        if (expectTop && TopScreen(dump) != *expectTop) {
            std::printf("layout: %s: the top screen is %s, not %s\n", file.c_str(), TopScreen(dump).c_str(), expectTop->c_str());
            status = 1;
        }
        if (faults.empty()) std::printf("layout: %s: %zu elements, no faults\n", file.c_str(), dump["elements"].size());
    }
    return status;
}
