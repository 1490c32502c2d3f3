// An event asset that listeners register with; raising it calls them from the last to the first.
#pragma once

#include "engine/scene/GameObject.h"

#include <vector>

namespace tilvo {

class GameEventListener;

class GameEvent {
public:
    void Raise(engine::GameObject& obj);
    void RegisterListener(GameEventListener* listener);    // appended; twice means called twice
    void UnregisterListener(GameEventListener* listener);  // its first occurrence
    std::size_t ListenerCount() const { return listeners.size(); }

private:
    std::vector<GameEventListener*> listeners;
};

}  // namespace tilvo
