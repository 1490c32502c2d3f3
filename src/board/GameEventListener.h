// Listens to a game event while enabled and answers with its authored response.
#pragma once

#include "board/AutoCallerEvent.h"
#include "board/GameEvent.h"
#include "engine/scene/Component.h"

#include <memory>

namespace tilvo {

class GameEventListener : public engine::Component {
public:
    std::shared_ptr<GameEvent> Event;
    AutoCallerEvent Response;

    void OnEventRaised(engine::GameObject& obj) { Response.Invoke(obj); }

protected:
    void OnEnable() override {
        if (Event) Event->RegisterListener(this);
    }
    void OnDisable() override {
        if (Event) Event->UnregisterListener(this);
    }
};

}  // namespace tilvo
