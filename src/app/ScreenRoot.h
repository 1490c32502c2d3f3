// The frame every full-screen menu of the stack is authored in: its root under the screens'
// canvas (with the CanvasGroup that switches its interactivity) and a dimmed backdrop that
// takes the taps meant for what lies below, and the panel that slides in from below.
#pragma once

#include <string>

namespace tilvo {

namespace engine {
class GameObject;
class RectTransform;
class Scene;
}  // namespace engine

class BaseScreen;

struct ScreenRoot {
    engine::GameObject* root = nullptr;
    engine::RectTransform* panel = nullptr;  // stretched over the canvas; content anchors inside it
};

// `name` + "UI" under `canvas`, given to `screen` as its UIScreen and UIPanel.
ScreenRoot MakeScreenRoot(engine::Scene& scene, engine::GameObject& canvas, const std::string& name, BaseScreen& screen);

}  // namespace tilvo
