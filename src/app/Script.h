// Scripted runs: a plain text list of timed input. One command a line; blank lines and lines
// starting with '#' are skipped.
//   wait SECONDS            let the game run that long (whole frames of the fixed step)
//   settle [SECONDS]        run frames until no web request is in flight and no asset group
//                           loads (at most SECONDS of real time, default 10): a scripted run races
//                           through game time while the network answers in real time
//   tap X Y                 a tap at window pixels X Y from the top left, as a person reads a screenshot
//   tap-piece NAME          a tap on the centre of the board's piece NAME ("000"); fails when it is not on screen
//   tap-ui NAME             a tap on the centre of the first shown interface element whose object name
//                           is NAME or whose path ends with /NAME ("BoardsRoot/0"), or whose button is
//                           wired to the game manager's handler NAME ("OnClickMainMenuPlay"); elements
//                           that would take the tap now come first; fails when none is shown
//   drag X1 Y1 X2 Y2 SECONDS  one finger from the first point to the second over that time
//   key NAME                a key press ("F12", "BackQuote", "Q"); an unknown key name is an error
//   pad NAME                a game controller button press ("A", "B", "DPadDown", "Start"; GamePad.h)
//   turn-to NAME            hold the board's turning keys (W A S D, as a player holds them) until the
//                           piece NAME faces the camera, then let go and wait until the board is at
//                           rest; fails when there is no such piece or it has not come round in 30 s
//   screenshot FILE         the frame as drawn, as PNG
//   dump-ui FILE            the shown interface as JSON (InterfaceDump.h), of the same frame as a
//                           screenshot on the line before or after it
//   quit                    end the run
// Taps go through the same input path as a person's (the mouse's left button).
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tilvo {

struct ScriptCommand {
    enum class Kind { Wait, Settle, Tap, TapPiece, TapUi, Drag, Key, Pad, TurnTo, Screenshot, DumpUi, Quit };
    Kind kind = Kind::Quit;
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    float seconds = 0;
    std::string text;  // piece name, element name, key or button name, or file
    int line = 0;
};

class Script {
public:
    // Null with `error` naming the line when any line is malformed.
    static std::optional<std::vector<ScriptCommand>> Parse(const std::string& text, std::string& error);
};

}  // namespace tilvo
