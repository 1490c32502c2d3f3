// Plays a parsed script frame by frame: each call gives the input events of one fixed step and
// what the application must do after drawing it (screenshots, quit). Taps and drags are the
// mouse's left button, the desktop's one finger: down in one frame, up in the next; a drag
// moves once a frame. Screenshots are of a frame drawn after the step; interface dumps read the
// scene after it (what a screenshot of the same step shows), whether or not a frame was drawn.
#pragma once

#include "app/Script.h"
#include "engine/platform/InputEvent.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tilvo {

class ScriptPlayer {
public:
    // Window pixels (top-left origin) to drawable pixels (bottom-left origin).
    using ToScreen = std::function<engine::Vector2(float x, float y)>;
    // A piece's centre on screen, in drawable pixels; none when it is not there or not visible.
    using LocatePiece = std::function<std::optional<engine::Vector2>(const std::string& name)>;
    // The centre of the interface element a tap-ui names, in drawable pixels; none when no such
    // element is shown.
    using LocateElement = std::function<std::optional<engine::Vector2>(const std::string& name)>;
    // The way a piece faces, in the camera's frame (x right, y up, z towards the camera, unit
    // length); none when there is no such piece.
    using PieceFacing = std::function<std::optional<engine::Vector3>(const std::string& name)>;

    struct Step {
        std::vector<engine::InputEvent> events;
        std::vector<std::string> screenshots;  // after this frame is drawn
        std::vector<std::string> interfaceDumps;  // dump-ui files, after this step
        bool quit = false;
        std::string error;  // set: the script cannot go on (exit non-zero)
    };

    // Whether the game has nothing on its way (web requests, asset loads): what settle waits for.
    using Quiet = std::function<bool()>;

    explicit ScriptPlayer(std::vector<ScriptCommand> commands) : _commands(std::move(commands)) {}
    void SetQuiet(Quiet quiet) { _quiet = std::move(quiet); }
    Step Next(float deltaTime, const ToScreen& toScreen, const LocatePiece& locate, const LocateElement& locateElement = {},
              const PieceFacing& facing = {});
    bool Finished() const { return _index >= _commands.size(); }

private:
    std::vector<ScriptCommand> _commands;
    std::size_t _index = 0;
    int _phase = 0;
    float _elapsed = 0;
    engine::Vector2 _from{0, 0}, _to{0, 0};
    std::string _heldKey;  // turn-to: the turning key held down now, or none
    engine::Vector3 _lastFacing{0, 0, 0};
    Quiet _quiet;
    std::chrono::steady_clock::time_point _settleSince{};
};

}  // namespace tilvo
