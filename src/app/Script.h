// Scripted runs: a plain text list of timed input. One command a line; blank lines and lines
// starting with '#' are skipped.
//   wait SECONDS | tap X Y | tap-piece NAME | drag X1 Y1 X2 Y2 SECONDS | key NAME |
//   screenshot FILE | quit
// X and Y are window pixels from the top left, as a person reads a screenshot.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tilvo {

struct ScriptCommand {
    enum class Kind { Wait, Tap, TapPiece, Drag, Key, Screenshot, Quit };
    Kind kind = Kind::Quit;
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    float seconds = 0;
    std::string text;  // piece name, key name or file
    int line = 0;
};

class Script {
public:
    // Null with `error` naming the line when any line is malformed.
    static std::optional<std::vector<ScriptCommand>> Parse(const std::string& text, std::string& error);
};

}  // namespace tilvo
