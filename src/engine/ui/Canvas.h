// Root of an interface tree: its rectangle is the screen (or the device's safe area).
#pragma once

#include "engine/scene/Component.h"

namespace tilvo::engine {

class Canvas : public Component {
public:
    int sortingOrder = 0;        // higher draws later (on top)
    float referenceDpi = 160.0f;  // interface units are device-independent at this density
    bool useSafeArea = false;     // lay out inside Screen::SafeArea() instead of the whole screen

    // Pixels per interface unit on the current screen.
    float ScaleFactor() const;
};

}  // namespace tilvo::engine
