/*
 * Turns script text into a list of commands in one pass, stopping at the first line it cannot
 * accept. The first word of a line picks the kind, and that verb's branch reads the arguments into
 * the command's shared fields, whose meaning depends on the kind: `seconds` is a wait, a settle
 * limit or a drag's length. The list is returned only when the whole text has been accepted, so a
 * bad last line fails the script before any command is played.
 */
#include "app/Script.h"

#include "engine/input/GamePad.h"
#include "engine/input/KeyCode.h"

#include <cmath>
#include <sstream>

namespace tilvo {

namespace {
// Takes one whole word as a finite number. std::stof alone would read "12px" as 12, hence the
// check that it used every character; "nan" parses but is not finite, and "abc" or "1e99" throws.
bool Number(std::istringstream& in, float& out) {
    std::string word;
    if (!(in >> word)) return false;
    try {
        std::size_t used = 0;
        out = std::stof(word, &used);
        return used == word.size() && std::isfinite(out);
    } catch (...) {
        return false;
    }
}
// Whitespace at the end of a line is fine, another word is not: "tap 10 20 30" fails here.
bool AtEnd(std::istringstream& in) {
    std::string extra;
    return !(in >> extra);
}
}  // namespace

std::optional<std::vector<ScriptCommand>> Script::Parse(const std::string& text, std::string& error) {
    std::vector<ScriptCommand> commands;
    std::istringstream lines(text);
    std::string raw;
    int number = 0;
    while (std::getline(lines, raw)) {
        // Counted before blank and comment lines are skipped, so errors give the line as an editor
        // numbers it.
        ++number;
        // Matters for the verbs that take the rest of the line: a file with CRLF endings would
        // otherwise put the '\r' into the file name.
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        std::istringstream in(raw);
        std::string verb;
        if (!(in >> verb) || verb[0] == '#') continue;
        ScriptCommand c;
        c.line = number;
        bool ok = false;
        if (verb == "wait") {
            c.kind = ScriptCommand::Kind::Wait;
            ok = Number(in, c.seconds) && c.seconds >= 0 && AtEnd(in);
        } else if (verb == "settle") {
            c.kind = ScriptCommand::Kind::Settle;
            c.seconds = 10;
            in >> std::ws;
            // A bare "settle" is already at the end of the line and keeps the 10 set above.
            ok = in.eof() || (Number(in, c.seconds) && c.seconds >= 0 && AtEnd(in));
        } else if (verb == "tap") {
            c.kind = ScriptCommand::Kind::Tap;
            ok = Number(in, c.x1) && Number(in, c.y1) && AtEnd(in);
        } else if (verb == "tap-piece") {
            c.kind = ScriptCommand::Kind::TapPiece;
            ok = static_cast<bool>(in >> c.text) && AtEnd(in);
        } else if (verb == "turn-to") {
            c.kind = ScriptCommand::Kind::TurnTo;
            ok = static_cast<bool>(in >> c.text) && AtEnd(in);
        } else if (verb == "tap-ui") {
            c.kind = ScriptCommand::Kind::TapUi;
            ok = static_cast<bool>(in >> c.text) && AtEnd(in);
        } else if (verb == "drag") {
            c.kind = ScriptCommand::Kind::Drag;
            ok = Number(in, c.x1) && Number(in, c.y1) && Number(in, c.x2) && Number(in, c.y2) && Number(in, c.seconds) && c.seconds >= 0 &&
                 AtEnd(in);
        } else if (verb == "key") {
            c.kind = ScriptCommand::Kind::Key;
            ok = static_cast<bool>(in >> c.text) && AtEnd(in);
            if (ok && engine::KeyCodeFromName(c.text) == engine::KeyCode::None) {
                error = "script line " + std::to_string(number) + ": unknown key \"" + c.text + "\" (key names as in KeyCode.h: A, Alpha1, F12, BackQuote, Space, ...)";
                return std::nullopt;
            }
        } else if (verb == "pad") {
            c.kind = ScriptCommand::Kind::Pad;
            ok = static_cast<bool>(in >> c.text) && AtEnd(in);
            if (ok && engine::PadButtonFromName(c.text) == engine::PadButton::Count) {
                error = "script line " + std::to_string(number) + ": unknown pad button \"" + c.text + "\" (A, B, X, Y, Start, DPadUp, ...)";
                return std::nullopt;
            }
        } else if (verb == "screenshot") {
            c.kind = ScriptCommand::Kind::Screenshot;
            // The rest of the line is the file name, so it may contain spaces.
            std::getline(in >> std::ws, c.text);
            ok = !c.text.empty();
        } else if (verb == "dump-ui") {
            c.kind = ScriptCommand::Kind::DumpUi;
            std::getline(in >> std::ws, c.text);
            ok = !c.text.empty();
        } else if (verb == "quit") {
            c.kind = ScriptCommand::Kind::Quit;
            ok = AtEnd(in);
        }
        // An unknown verb matches no branch and ends here too, as `ok` is still false.
        if (!ok) {
            error = "script line " + std::to_string(number) + ": cannot read \"" + raw + "\"";
            return std::nullopt;
        }
        commands.push_back(std::move(c));
    }
    return commands;
}

}  // namespace tilvo
