#include "app/ScriptPlayer.h"

#include "engine/input/GamePad.h"

#include <algorithm>

namespace tilvo {

using engine::InputEvent;
using Kind = ScriptCommand::Kind;

ScriptPlayer::Step ScriptPlayer::Next(float deltaTime, const ToScreen& toScreen, const LocatePiece& locate, const LocateElement& locateElement) {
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
