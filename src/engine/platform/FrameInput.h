// This frame's input events, as the window (or a script) delivered them. Components reach it
// through Services until the engine's input module takes over the routing.
#pragma once

#include "engine/platform/InputEvent.h"

#include <vector>

namespace tilvo::engine {

class FrameInput {
public:
    const std::vector<InputEvent>& Events() const { return _events; }
    void Set(std::vector<InputEvent> events) { _events = std::move(events); }
    bool KeyDown(const std::string& key) const {
        for (const auto& e : _events)
            if (e.kind == InputEvent::Kind::KeyDown && e.key == key) return true;
        return false;
    }

private:
    std::vector<InputEvent> _events;
};

}  // namespace tilvo::engine
