// Menus and dialogs without a pointer: the arrow keys (or the pad's D-pad and left stick) move a
// focus ring over the buttons, toggles, sliders and list rows of whatever takes input now (the
// open dialog, else the top screen) in screen order, top to bottom and left to right; Enter,
// Space or pad A press the focused one the way a tap does, Left/Right move a focused slider;
// Escape or pad B go back: the dialog's No (or OK), the screen's back action, or, with no screen
// over the game, BackWithoutScreen (the pause menu; pad Start does the same). The focus starts on
// the screen's main action (a dialog's OK, or its No: the answer that changes nothing) and never
// rests on an element that is hidden or takes no input. A list counts as one block in screen
// order, its rows in their own order. The ring shows once a key or pad has been used (that first
// arrow moves nothing), and goes when the pointer is used again.
#pragma once

#include "engine/input/Input.h"
#include "engine/scene/Component.h"
#include "engine/scene/Handle.h"
#include "engine/scene/MathTypes.h"
#include "engine/scene/RectTransform.h"
#include "engine/ui/PointerTarget.h"

#include <functional>
#include <vector>

namespace tilvo {

class ScreenManager;

class FocusNavigator : public engine::Component {
public:
    static constexpr float StickThreshold = 0.5f;  // of the stick's travel, before it counts as a press
    static constexpr float RingPadding = 14;       // interface units from an element to its ring's outer edge, at most

    // Authored with the scene.
    ScreenManager* screens = nullptr;
    engine::RectTransform* Ring = nullptr;  // in a canvas of its own over the screens and dialogs
    std::function<void()> BackWithoutScreen;
    std::function<bool()> Suspended;  // true: the keys belong to someone else now (developer tools)

    // What takes input now: the open dialog's object, else the top screen's root; null in a game
    // with no screen over it.
    engine::GameObject* ActiveLayer() const;
    // The focusable elements of the active layer in screen order.
    std::vector<engine::PointerTarget*> Candidates() const;
    engine::PointerTarget* Focused() const { return _focus.Get(); }
    bool RingShown() const;

    // True when `target` could take the focus: active, drawn, on screen and taking input.
    static bool IsFocusable(const engine::PointerTarget& target);
    // True when `target` takes input and is shown, though perhaps not on screen yet (sliding in).
    static bool Arriving(const engine::PointerTarget& target);

    // Where the ring goes round `marked` (pixels): `padding` out on each side, less on a side
    // that would reach a neighbour, to half the gap between them; `pad` per side (left, bottom,
    // right, top).
    struct RingPlace {
        engine::Rect rect;
        engine::Vector4 pad;
    };
    static RingPlace PlaceRing(const engine::Rect& marked, const std::vector<engine::Rect>& neighbours, float padding);
    // What else takes taps on `layer` (pixels, as shown), but `marked` and what it holds or lies in.
    static std::vector<engine::Rect> NeighbourRects(const engine::GameObject& layer, const engine::GameObject& marked);

protected:
    void Update() override;
    void LateUpdate() override;  // the ring follows its element after the frame's slides

private:
    enum class Intent { None, Previous, Next, Left, Right, Press, Back };
    std::vector<Intent> ReadIntents(const engine::Input& input);
    engine::PointerTarget* Preferred(engine::GameObject& layer) const;
    void Press(engine::PointerTarget& target) const;
    void Back(engine::GameObject* layer);
    void Focus(engine::PointerTarget* target);
    static void ScrollIntoView(engine::PointerTarget& target);

    engine::Handle<engine::PointerTarget> _focus;
    engine::Handle<engine::GameObject> _layer;
    bool _keyboardMode = false;
    bool _awaitingMain = false;  // the layer is new and its main action could not take the focus yet
    engine::Vector2 _stick{0, 0};  // the left stick's direction last frame, -1/0/1 per axis
};

}  // namespace tilvo
