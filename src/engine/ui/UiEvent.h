// A widget's event (a button's onClick, a slider's onValueChanged): the engine's typed event.
#pragma once

#include "engine/core/Event.h"

namespace tilvo::engine {

template <class... Args>
using UiEvent = Event<Args...>;

}  // namespace tilvo::engine
