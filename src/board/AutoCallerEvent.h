// An authored response taking a scene object: the calls a scene wires to an event.
#pragma once

#include "engine/scene/GameObject.h"

#include <functional>
#include <vector>

namespace tilvo {

class AutoCallerEvent {
public:
    using Call = std::function<void(engine::GameObject&)>;

    void AddListener(Call call) { _calls.push_back(std::move(call)); }
    void Invoke(engine::GameObject& obj) const {
        const auto calls = _calls;  // a call may rewire the event
        for (const auto& call : calls) call(obj);
    }

private:
    std::vector<Call> _calls;
};

}  // namespace tilvo
