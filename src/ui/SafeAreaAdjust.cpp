/*
 * Turns the safe area's pixel edges into anchor fractions of the screen size, once in Start. The
 * area is logged even when the object has no rectangle to adjust.
 */
#include "ui/SafeAreaAdjust.h"

#include "engine/core/Log.h"
#include "engine/core/Screen.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/RectTransform.h"

#include <fmt/format.h>

#include <algorithm>

namespace tilvo {

using engine::Screen;

void SafeAreaAdjust::Start() {
    _rect = GetGameObject().GetComponent<engine::RectTransform>();
    const engine::ScreenArea safe = Screen::SafeArea();
    engine::Log::InfoText(fmt::format("Adjust for SafeArea: (x:{:.2f}, y:{:.2f}, width:{:.2f}, height:{:.2f})", static_cast<float>(safe.x),
                                      static_cast<float>(safe.y), static_cast<float>(safe.width), static_cast<float>(safe.height)));
    if (!_rect) return;
    // At least 1, so a screen reporting no size cannot cause a division by zero.
    const float w = static_cast<float>(std::max(1, Screen::Width()));
    const float h = static_cast<float>(std::max(1, Screen::Height()));
    _rect->anchorMin = {static_cast<float>(safe.x) / w, static_cast<float>(safe.y) / h};
    // On a 1000 wide screen, x 50 and width 900 give anchors 0.05 and 0.95.
    _rect->anchorMax = {static_cast<float>(safe.x + safe.width) / w, static_cast<float>(safe.y + safe.height) / h};
}

}  // namespace tilvo
