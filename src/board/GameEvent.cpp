#include "board/GameEvent.h"

#include "board/GameEventListener.h"

#include <algorithm>

namespace tilvo {

void GameEvent::Raise(engine::GameObject& obj) {
    // Walking down by index keeps going when a listener unregisters itself while it runs.
    for (std::size_t i = listeners.size(); i-- > 0;) {
        if (i >= listeners.size()) continue;
        listeners[i]->OnEventRaised(obj);
    }
}

void GameEvent::RegisterListener(GameEventListener* listener) { listeners.push_back(listener); }

void GameEvent::UnregisterListener(GameEventListener* listener) {
    const auto it = std::find(listeners.begin(), listeners.end(), listener);
    if (it != listeners.end()) listeners.erase(it);
}

}  // namespace tilvo
