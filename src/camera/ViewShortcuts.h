// Ten stored views of the free-flight target on the number keys: Shift + digit stores,
// the digit alone restores.
#pragma once

#include "camera/MovementControl.h"
#include "camera/ViewData.h"
#include "engine/input/KeyCode.h"
#include "engine/scene/Component.h"

#include <vector>

namespace tilvo {

class ViewShortcuts : public engine::Component {
public:
    MovementControl* Control = nullptr;
    static constexpr int maxShortcuts = 10;
    std::vector<ViewData> shortcuts;
    engine::KeyCode modifier = engine::KeyCode::LeftShift;

    void UpdateShortcut(int index);
    void RestoreShortcut(int index);

protected:
    void Start() override;
    void Update() override;
};

}  // namespace tilvo
