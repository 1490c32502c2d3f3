// A tappable interface panel (list entries): a click raises PanelSelected with the panel.
#pragma once

#include "engine/ui/PointerTarget.h"
#include "engine/ui/UiEvent.h"

namespace tilvo {

class UIPanel : public engine::PointerTarget {
public:
    engine::UiEvent<UIPanel&> PanelSelected;

    bool HandlesPress() const override { return true; }
    void OnPointerClick(const engine::PointerEventData& data) override;
};

}  // namespace tilvo
