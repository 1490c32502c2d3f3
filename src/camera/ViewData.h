// One stored view of the free-flight target: where it was and how it looked.
#pragma once

#include "engine/scene/MathTypes.h"

namespace tilvo {

struct ViewData {
    engine::Vector3 position{0, 0, 0};
    engine::Vector3 angles{0, 0, 0};  // Euler degrees; z is always 0
};

}  // namespace tilvo
