// An interface element that draws something in its rectangle and can receive raycasts.
#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/MathTypes.h"

namespace tilvo::engine {

class Graphic : public Component {
public:
    Color color{1, 1, 1, 1};
    bool raycastTarget = true;
};

}  // namespace tilvo::engine
