// The scene's sun: light travels along its object's forward axis.
#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/MathTypes.h"

namespace tilvo::engine {

class DirectionalLight : public Component {
public:
    Color color{1.0f, 0.97f, 0.92f, 1.0f};
    float intensity = 1.0f;
    Color ambient{0.36f, 0.38f, 0.46f, 1.0f};  // sky fill, so faces turned away stay readable
};

}  // namespace tilvo::engine
