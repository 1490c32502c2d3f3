// Root of an interface tree: its rectangle is the screen (or the device's safe area).
#pragma once

#include "engine/scene/Component.h"

namespace tilvo::engine {

class Canvas : public Component {
public:
    int sortingOrder = 0;        // higher draws later (on top)
    float referenceDpi = 160.0f;  // interface units are device-independent at this density
    bool useSafeArea = false;     // lay out inside Screen::SafeArea() instead of the whole screen
    // When set, the screen's shorter side is this many interface units whatever its density:
    // one layout serves every phone in portrait and landscape.
    float referenceShortSide = 0.0f;

    // Pixels per interface unit on the current screen.
    float ScaleFactor() const;
};

}  // namespace tilvo::engine
