// Hands the window layer's events to the engine's Input (queued for the next frame).
#pragma once

#include "engine/platform/InputEvent.h"

namespace tilvo::engine {

class Input;

void DeliverInput(const InputEvent& event, Input& input);

}  // namespace tilvo::engine
