#include "engine/ui/Canvas.h"

#include "engine/core/Screen.h"

#include <algorithm>

namespace tilvo::engine {

float Canvas::ScaleFactor() const {
    const float dpi = Screen::Dpi() > 0 ? Screen::Dpi() : referenceDpi;
    return std::max(0.5f, dpi / referenceDpi);
}

}  // namespace tilvo::engine
