#include "app/ScreenRoot.h"

#include "app/InterfaceStyle.h"
#include "engine/scene/RectTransform.h"
#include "engine/scene/Scene.h"
#include "engine/ui/CanvasGroup.h"
#include "ui/BaseScreen.h"

namespace tilvo {

using namespace engine;

namespace {
// Below the longest canvas side (2340 units on a 9:19.5 phone), so the panel waits out of sight.
constexpr float OffScreenY = -2600.0f;
}  // namespace

ScreenRoot MakeScreenRoot(Scene& scene, GameObject& canvas, const std::string& name, BaseScreen& screen) {
    GameObject& root = scene.CreateObject(name + "UI", &canvas.GetTransform());
    root.AddComponent<RectTransform>().Stretch();
    root.AddComponent<CanvasGroup>();
    style::Fill(root, style::Backdrop, 0, true);
    GameObject& panel = scene.CreateObject("Panel", &root.GetTransform());
    auto& rect = panel.AddComponent<RectTransform>();
    rect.Stretch();
    rect.anchoredPosition = {0, OffScreenY};
    screen.UIScreen = &root;
    screen.UIPanel = &rect;
    return {&root, &rect};
}

}  // namespace tilvo
