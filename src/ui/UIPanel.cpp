/*
 * Logs each click, then hands the panel itself to PanelSelected's listeners.
 */
#include "ui/UIPanel.h"

#include "engine/core/Log.h"

namespace tilvo {

void UIPanel::OnPointerClick(const engine::PointerEventData& /*data*/) {
    engine::Log::InfoText("OnPointerClick");
    PanelSelected.Invoke(*this);
}

}  // namespace tilvo
