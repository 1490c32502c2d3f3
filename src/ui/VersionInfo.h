// Writes "Version " and the app's version into a label at start-up.
#pragma once

#include "engine/scene/Component.h"

namespace tilvo {

namespace engine {
class TextLabel;
}

class VersionInfo : public engine::Component {
public:
    engine::TextLabel* VersionText = nullptr;

protected:
    void Start() override;
};

}  // namespace tilvo
