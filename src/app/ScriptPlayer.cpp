#include "app/ScriptPlayer.h"

#include "engine/input/GamePad.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>

namespace tilvo {

using engine::InputEvent;
using Kind = ScriptCommand::Kind;

namespace {
// turn-to: a face within this angle of the camera shows every piece on it whole.
const float FacingCosine = std::cos(glm::radians(18.0f));
// At rest: the board turns less than this a frame (the last of a release's coasting is a few
// hundredths of a degree a frame, not worth waiting for).
constexpr float RestingChange = 1e-3f;
constexpr float TurnTimeout = 30;  // seconds; a whole turn at the slowest spin speed takes less
}  // namespace

ScriptPlayer::Step ScriptPlayer::Next(float deltaTime, const ToScreen& toScreen, const LocatePiece& locate, const LocateElement& locateElement,
                                      const PieceFacing& facing) {
    Step step;
    // Instant commands run back to back; a command that spans frames ends this step.
    while (_index < _commands.size()) {
        const ScriptCommand& c = _commands[_index];
        auto advance = [this] {
            ++_index;
            _phase = 0;
            _elapsed = 0;
        };
        switch (c.kind) {
        case Kind::Wait:
            if (_elapsed + 1e-5f >= c.seconds) {
                advance();
                continue;
            }
            _elapsed += deltaTime;
            return step;
        case Kind::Settle: {
            // Real time, not game time: what it waits for answers in real time.
            const auto now = std::chrono::steady_clock::now();
            if (_phase == 0) {
                _settleSince = now;
                _phase = 1;
            }
            const bool quiet = !_quiet || _quiet();
            if (quiet || now - _settleSince >= std::chrono::duration<float>(c.seconds)) {
                advance();
                continue;
            }
            return step;
        }
        case Kind::Screenshot:
            step.screenshots.push_back(c.text);
            advance();
            continue;
        case Kind::DumpUi:
            step.interfaceDumps.push_back(c.text);
            advance();
            continue;
        case Kind::Quit:
            step.quit = true;
            _index = _commands.size();
            return step;
        case Kind::Key:
            if (_phase == 0) {
                step.events.push_back({InputEvent::Kind::KeyDown, 0, {}, 0, c.text});
                _phase = 1;
                return step;
            }
            step.events.push_back({InputEvent::Kind::KeyUp, 0, {}, 0, c.text});
            advance();
            return step;
        case Kind::Pad: {
            const int button = static_cast<int>(engine::PadButtonFromName(c.text));
            if (_phase == 0) {
                step.events.push_back({InputEvent::Kind::PadButtonDown, button, {}, 0, {}});
                _phase = 1;
                return step;
            }
            step.events.push_back({InputEvent::Kind::PadButtonUp, button, {}, 0, {}});
            advance();
            return step;
        }
        case Kind::TurnTo: {
            const std::optional<engine::Vector3> n = facing ? facing(c.text) : std::nullopt;
            if (!n) {
                step.error = "script line " + std::to_string(c.line) + ": no piece \"" + c.text + "\" on the board";
                return step;
            }
            const bool resting = _phase > 0 && glm::length(*n - _lastFacing) < RestingChange;
            const bool faces = n->z >= FacingCosine;
            _lastFacing = *n;
            _phase = 1;
            // Turn along the axis the piece is furthest off: a piece facing right comes round as
            // the board is dragged left, one facing up as it is dragged down.
            std::string wanted;
            if (!faces) wanted = std::abs(n->x) >= std::abs(n->y) ? (n->x > 0 ? "A" : "D") : (n->y > 0 ? "S" : "W");
            if (wanted != _heldKey) {
                if (!_heldKey.empty()) step.events.push_back({InputEvent::Kind::KeyUp, 0, {}, 0, _heldKey});
                if (!wanted.empty()) step.events.push_back({InputEvent::Kind::KeyDown, 0, {}, 0, wanted});
                _heldKey = wanted;
                return step;  // a key let go this frame still coasts: not at rest yet
            }
            if (faces && resting) {
                advance();
                continue;
            }
            _elapsed += deltaTime;
            if (_elapsed > TurnTimeout) step.error = "script line " + std::to_string(c.line) + ": piece \"" + c.text + "\" did not come to face the camera";
            return step;
        }
        case Kind::Tap:
        case Kind::TapPiece:
        case Kind::TapUi:
            if (_phase == 0) {
                if (c.kind == Kind::Tap) {
                    _from = toScreen(c.x1, c.y1);
                } else {
                    const bool piece = c.kind == Kind::TapPiece;
                    const auto at = piece ? locate(c.text) : locateElement ? locateElement(c.text) : std::nullopt;
                    if (!at) {
                        step.error = "script line " + std::to_string(c.line) + (piece ? ": no piece \"" : ": no interface element \"") + c.text +
                                     "\" on screen";
                        return step;
                    }
                    _from = *at;
                }
                step.events.push_back({InputEvent::Kind::MouseMoved, 0, _from, 0, {}});
                step.events.push_back({InputEvent::Kind::MouseButtonDown, 0, _from, 0, {}});
                _phase = 1;
                return step;
            }
            step.events.push_back({InputEvent::Kind::MouseButtonUp, 0, _from, 0, {}});
            advance();
            return step;
        case Kind::Drag:
            if (_phase == 0) {
                _from = toScreen(c.x1, c.y1);
                _to = toScreen(c.x2, c.y2);
                step.events.push_back({InputEvent::Kind::MouseMoved, 0, _from, 0, {}});
                step.events.push_back({InputEvent::Kind::MouseButtonDown, 0, _from, 0, {}});
                _phase = 1;
                return step;
            }
            _elapsed += deltaTime;
            if (_elapsed + 1e-5f < c.seconds) {
                const float t = std::clamp(_elapsed / std::max(c.seconds, 1e-5f), 0.0f, 1.0f);
                step.events.push_back({InputEvent::Kind::MouseMoved, 0, _from + (_to - _from) * t, 0, {}});
                return step;
            }
            step.events.push_back({InputEvent::Kind::MouseMoved, 0, _to, 0, {}});
            step.events.push_back({InputEvent::Kind::MouseButtonUp, 0, _to, 0, {}});
            advance();
            return step;
        }
    }
    return step;
}

}  // namespace tilvo
