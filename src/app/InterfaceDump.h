// The interface as it is shown this frame, for scripted checks (dump-ui, tap-ui): every element
// active in the hierarchy and drawn (no canvas group fades it out, not scrolled out of sight), in
// drawing order, with the rectangle the renderer resolves for it (inside a scroll view, the part
// its viewport shows). JSON form:
//   {"window":[w,h], "framesPresented": frames the window showed so far,
//    "screens":[bottom ... top class names of the screen stack],
//    "dialog": title of the open dialog or null,
//    "playfield": {"rect":[x,y,w,h], "layer"} or null,
//    "elements":[{"path","name","kind","text","rect":[x,y,w,h],"interactable","value",
//                 "handler","layer","textRect"}]}
// Rectangles are window pixels from the top left, as a person reads a screenshot. "kind" is
// button, toggle, slider, text, image (a picture or colour without elements inside) or panel
// (a container). "text" is a label's text or a button's caption. "interactable": a tap at the
// element's centre would reach it now (its own flag, every canvas group above it, nothing such as
// a dialog over it). "value": a toggle's isOn or a slider's value, else null. "handler": the game
// manager handler its click is wired to (ClickBinding), else null. "layer": the path of what the
// element belongs to — a screen's root, a dialog, a modal backdrop inside them (a full-window
// picture that takes taps), or else its canvas; elements of different layers overlap by design. "textRect": where a label's
// text is drawn (it may be smaller or larger than the label's rectangle); only where measured.
// "playfield": where the board shows at rest (its box as the camera sees it) while one is out,
// with the layer of the in-game display drawn over it; null without a board.
#pragma once

#include "engine/scene/MathTypes.h"
#include "engine/scene/RectTransform.h"
#include "engine/ui/TextLabel.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tilvo {

namespace engine {
class Scene;
}

class ScreenManager;

struct InterfaceElement {
    std::string path, name, kind, text;
    std::optional<std::string> handler;
    std::string layer;
    engine::Rect rect;                     // drawable pixels, bottom-left origin
    std::optional<engine::Rect> textRect;  // the same for a label's drawn text
    bool interactable = false;
    std::optional<bool> isOn;      // toggles
    std::optional<float> value;    // sliders
};

struct InterfaceSnapshot {
    engine::Vector2 screenPixels{0, 0};  // the drawable
    std::vector<std::string> screens;    // bottom first
    std::optional<std::string> dialog;
    std::optional<engine::Rect> playfield;  // drawable pixels, bottom-left origin
    std::string playfieldLayer;             // the in-game display's layer
    std::vector<InterfaceElement> elements;
    int framesPresented = 0;  // by the window app when the dump was taken: a still screen adds none
};

class InterfaceDump {
public:
    // Drawn size in pixels of `text` rasterised at `pixels` (the renderer's text cache); none
    // when it cannot be measured.
    using MeasureText = std::function<std::optional<engine::Vector2>(const std::string& text, int pixels, bool bold,
                                                                     engine::TextAlignment alignment)>;

    static InterfaceSnapshot Take(const engine::Scene& scene, const ScreenManager* screens, engine::Vector2 screenPixels,
                                  const MeasureText& measure = {});
    // `windowSize` in window pixels; the drawable may be larger (high density displays).
    static std::string ToJson(const InterfaceSnapshot& snapshot, engine::Vector2 windowSize);
    // The element a tap-ui names: object name NAME, path ending in /NAME, or wired to handler
    // NAME; the first that would take a tap, else the first shown. Null when none is shown.
    static const InterfaceElement* Find(const InterfaceSnapshot& snapshot, std::string_view name);
};

}  // namespace tilvo
