#include "engine/ui/Canvas.h"

#include "engine/core/Screen.h"

#include <algorithm>

namespace tilvo::engine {

float Canvas::ScaleFactor() const {
    if (referenceShortSide > 0) {
        const int shorter = std::min(Screen::Width(), Screen::Height());
        if (shorter > 0) return static_cast<float>(shorter) / referenceShortSide;
    }
    const float dpi = Screen::Dpi() > 0 ? Screen::Dpi() : referenceDpi;
    return std::max(0.5f, dpi / referenceDpi);
}

}  // namespace tilvo::engine
