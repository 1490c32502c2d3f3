/*
 * Each late update recounts the active direct children and rewrites the content's height and
 * scroll offset from that count.
 */
#include "app/ListContentFit.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/RectTransform.h"
#include "engine/ui/ScrollView.h"

#include <algorithm>

namespace tilvo {

void ListContentFit::LateUpdate() {
    if (!content) return;
    const engine::GameObject& list = content->GetGameObject();
    int active = 0;
    for (std::size_t i = 0; i < list.ChildCount(); ++i) active += list.Child(i).ActiveSelf() ? 1 : 0;
    // Three active children at pitch 100 and padding 20 give 320; none give 0, without the
    // padding.
    content->sizeDelta.y = static_cast<float>(active) * pitch + (active > 0 ? padding : 0.0f);
    if (scrollView) content->anchoredPosition.y = std::clamp(content->anchoredPosition.y, 0.0f, scrollView->ScrollRange());
}

}  // namespace tilvo
