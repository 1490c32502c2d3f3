// Lines its active children up side by side, centred, with `spacing` between them, so a
// button shown or hidden closes the gap (a layout group as the editor has it).
#pragma once

#include "engine/scene/Component.h"

namespace tilvo {

class RowLayout : public engine::Component {
public:
    float spacing = 40;  // interface units

protected:
    void OnEnable() override { Arrange(); }
    void LateUpdate() override { Arrange(); }

private:
    void Arrange();
};

}  // namespace tilvo
