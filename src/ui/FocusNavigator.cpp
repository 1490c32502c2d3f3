#include "ui/FocusNavigator.h"

#include "engine/core/Log.h"
#include "engine/core/Screen.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/InterfaceRect.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Slider.h"
#include "engine/ui/UiImage.h"
#include "ui/DialogManager.h"
#include "ui/FocusRing.h"
#include "ui/ScreenManager.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace tilvo {

using namespace engine;

namespace {
constexpr float Invisible = 0.001f;  // the renderer's cut-off for faded-out trees

Rect ScreenRectOf(const GameObject& object) {
    const auto* rect = object.GetComponent<RectTransform>();
    return rect ? InterfaceRect::Of(*rect).screen : Rect{};
}

// The first press target of an object, as the pointer router would pick it there.
PointerTarget* OwnTarget(const GameObject& object) {
    for (const auto& component : object.Components()) {
        auto* target = dynamic_cast<PointerTarget*>(component.get());
        if (target && target->HandlesPress()) return target;
    }
    return nullptr;
}

const ScrollView* EnclosingList(const GameObject& object) {
    for (const GameObject* o = object.Parent(); o; o = o->Parent())
        if (const auto* scroll = o->GetComponent<ScrollView>(); scroll && scroll->IsActiveAndEnabled()) return scroll;
    return nullptr;
}

// An inactive object ends the descent for its whole branch. The children of a target are still
// visited, so nested targets count separately.
void Collect(GameObject& object, std::vector<PointerTarget*>& out) {
    if (!object.ActiveSelf() || object.IsDestroyed()) return;
    if (PointerTarget* target = OwnTarget(object); target && FocusNavigator::IsFocusable(*target)) out.push_back(target);
    for (std::size_t i = 0; i < object.ChildCount(); ++i) Collect(object.Child(i), out);
}

// Screen order: rows from the top, then left to right; elements whose middles are within half
// the smaller height of each other share a row.
bool Before(const Rect& a, const Rect& b) {
    const float ay = a.Center().y, by = b.Center().y;
    // With heights 40 and 60 the tolerance is 20: middles at y 300 and 285 share a row and are
    // ordered by x, while 300 and 270 are two rows. Screen y grows upwards, so the larger one
    // comes first.
    const float rowTolerance = std::min(a.Size.y, b.Size.y) * 0.5f;
    if (std::abs(ay - by) > rowTolerance) return ay > by;
    return a.Center().x < b.Center().x;
}

// With a threshold of 0.5, the value 0.7 gives 1, -0.7 gives -1, and exactly 0.5 still gives 0.
int Sign(float v, float threshold) { return v > threshold ? 1 : v < -threshold ? -1 : 0; }
}  // namespace

bool FocusNavigator::Arriving(const PointerTarget& target) {
    const GameObject& object = target.GetGameObject();
    if (!target.IsActiveAndEnabled() || !object.ActiveInHierarchy() || object.IsDestroyed()) return false;
    if (const auto* selectable = dynamic_cast<const Selectable*>(&target)) return selectable->IsInteractable();
    return CanvasGroup::IsInteractable(object);
}

bool FocusNavigator::IsFocusable(const PointerTarget& target) {
    const GameObject& object = target.GetGameObject();
    if (!target.IsActiveAndEnabled() || !object.ActiveInHierarchy() || object.IsDestroyed()) return false;
    // A Selectable answers for itself; any other target depends on the canvas groups that apply to
    // its object.
    if (const auto* selectable = dynamic_cast<const Selectable*>(&target)) {
        if (!selectable->IsInteractable()) return false;
    } else if (!CanvasGroup::IsInteractable(object)) {
        return false;
    }
    if (CanvasGroup::EffectiveAlpha(object) <= Invisible) return false;
    const Rect r = ScreenRectOf(object);
    if (r.Size.x <= 0 || r.Size.y <= 0) return false;
    // Off the screen (a panel still outside, a row of a list that is not shown) it is hidden;
    // a row inside a scroll view counts, it is scrolled into view when it takes the focus.
    const Rect screen{{0, 0}, {static_cast<float>(Screen::Width()), static_cast<float>(Screen::Height())}};
    // Starts as the element's own rectangle and is replaced by the view of the nearest enabled
    // scroll view, if there is one. A list row far below the screen therefore counts as long as
    // its list is visible; scroll views further out are not consulted.
    Rect shown = r;
    for (const GameObject* o = object.Parent(); o; o = o->Parent())
        if (const auto* scroll = o->GetComponent<ScrollView>(); scroll && scroll->IsActiveAndEnabled()) {
            shown = scroll->ClipRect();
            break;
        }
    return !shown.Intersection(screen).Empty();
}

// An open dialog comes before the top screen, so the keys cannot reach what lies beneath it. Null
// means that neither is showing, and Update then acts on Back alone.
GameObject* FocusNavigator::ActiveLayer() const {
    if (!screens) return nullptr;
    if (const DialogManager* dialogs = screens->dialogManager; dialogs && dialogs->canvas) {
        GameObject& canvas = dialogs->canvas->GetGameObject();
        // Counts down from the last child, so of several active dialogs the last one under the
        // canvas gets the keys. The decrement inside the condition lets the unsigned index stop
        // cleanly at 0.
        for (std::size_t i = canvas.ChildCount(); i-- > 0;) {
            GameObject& dialog = canvas.Child(i);
            if (dialog.ActiveInHierarchy() && !dialog.IsDestroyed()) return &dialog;
        }
    }
    if (BaseScreen* top = screens->Top(); top && top->UIScreen && top->UIScreen->ActiveInHierarchy()) return top->UIScreen;
    return nullptr;
}

std::vector<PointerTarget*> FocusNavigator::Candidates() const {
    std::vector<PointerTarget*> out;
    if (GameObject* layer = ActiveLayer()) Collect(*layer, out);
    // A list is read as one block where its view is, its rows in their own order: the rows
    // scrolled out of view would otherwise fall among what lies around the list.
    struct Keyed {
        PointerTarget* target;
        Rect own, block;
        const ScrollView* list;
    };
    std::vector<Keyed> keyed;
    for (PointerTarget* target : out) {
        const Rect own = ScreenRectOf(target->GetGameObject());
        const ScrollView* list = EnclosingList(target->GetGameObject());
        keyed.push_back({target, own, list ? list->ClipRect() : own, list});
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        if (a.list && a.list == b.list) return Before(a.own, b.own);
        return Before(a.block, b.block);
    });
    for (std::size_t i = 0; i < keyed.size(); ++i) out[i] = keyed[i].target;
    return out;
}

bool FocusNavigator::RingShown() const { return Ring && Ring->GetGameObject().ActiveSelf(); }

PointerTarget* FocusNavigator::Preferred(GameObject& layer) const {
    const std::vector<PointerTarget*> all = Candidates();
    auto pick = [&all](const GameObject* object) -> PointerTarget* {
        if (!object) return nullptr;
        for (PointerTarget* t : all)
            if (&t->GetGameObject() == object) return t;
        return nullptr;
    };
    PointerTarget* preferred = nullptr;
    if (BaseScreen* top = screens ? screens->Top() : nullptr; top && top->UIScreen == &layer && top->MainAction)
        preferred = pick(&top->MainAction->GetGameObject());
    // A dialog starts on its OK, or on the safe answer: Return never abandons a game or leaves
    // an account unasked.
    if (!preferred) preferred = pick(layer.Find("DialogPanel/Footer/Button - OK"));
    if (!preferred) preferred = pick(layer.Find("DialogPanel/Footer/Buttons/Button - No"));
    if (!preferred && !all.empty()) preferred = all.front();
    return preferred;
}

// Meant to be called once a frame: it compares the stick with the position stored by the previous
// call, so a second call in the same frame would miss the push.
std::vector<FocusNavigator::Intent> FocusNavigator::ReadIntents(const Input& input) {
    std::vector<Intent> out;
    auto key = [&input](KeyCode k) { return input.GetKeyDown(k); };
    auto pad = [&input](PadButton b) { return input.GetPadButtonDown(b); };
    if (key(KeyCode::UpArrow) || pad(PadButton::DPadUp)) out.push_back(Intent::Previous);
    if (key(KeyCode::DownArrow) || pad(PadButton::DPadDown)) out.push_back(Intent::Next);
    if (key(KeyCode::LeftArrow) || pad(PadButton::DPadLeft)) out.push_back(Intent::Left);
    if (key(KeyCode::RightArrow) || pad(PadButton::DPadRight)) out.push_back(Intent::Right);
    // The left stick acts as the D-pad, once each time it is pushed past the threshold.
    const Vector2 stick{static_cast<float>(Sign(input.GetPadAxis(PadAxis::LeftX), StickThreshold)),
                        static_cast<float>(Sign(input.GetPadAxis(PadAxis::LeftY), StickThreshold))};
    // Vertical signs of 0, 1, 1, 0 over four frames give a single Previous, on the second frame. A
    // flick straight from -1 to 1 counts as a new push as well.
    if (stick.y > 0 && _stick.y <= 0) out.push_back(Intent::Previous);
    if (stick.y < 0 && _stick.y >= 0) out.push_back(Intent::Next);
    if (stick.x < 0 && _stick.x >= 0) out.push_back(Intent::Left);
    if (stick.x > 0 && _stick.x <= 0) out.push_back(Intent::Right);
    _stick = stick;
    if (key(KeyCode::Return) || key(KeyCode::Space) || pad(PadButton::A)) out.push_back(Intent::Press);
    if (key(KeyCode::Escape) || pad(PadButton::B) || pad(PadButton::Start)) out.push_back(Intent::Back);
    return out;
}

void FocusNavigator::Press(PointerTarget& target) const {
    if (dynamic_cast<Slider*>(&target)) return;  // a slider moves with Left/Right; a press would set it from its middle
    PointerEventData data;
    data.pointerId = -100;  // no finger or mouse
    data.position = data.pressPosition = ScreenRectOf(target.GetGameObject()).Center();
    // Any of these handlers may destroy the target, for instance by tearing down its screen, so
    // the handle is resolved again before each later step.
    const auto handle = target.GetHandleAs<PointerTarget>();
    target.OnPointerDown(data);
    if (PointerTarget* t = handle.Get()) t->OnPointerUp(data);
    if (PointerTarget* t = handle.Get()) t->OnPointerClick(data);
}

void FocusNavigator::Back(GameObject* layer) {
    if (!layer) {
        if (BackWithoutScreen) BackWithoutScreen();
        return;
    }
    // No is tried before OK, so Back declines a yes/no dialog and acknowledges a message box. If
    // the button exists but cannot be pressed at the moment, Back does nothing.
    for (const char* path : {"DialogPanel/Footer/Buttons/Button - No", "DialogPanel/Footer/Button - OK"}) {
        if (GameObject* object = layer->Find(path)) {
            if (PointerTarget* target = OwnTarget(*object); target && IsFocusable(*target)) Press(*target);
            return;
        }
    }
    BaseScreen* top = screens ? screens->Top() : nullptr;
    // The focusable test makes Back wait while the button is still outside the screen or its
    // interface is switched off.
    if (top && top->UIScreen == layer && top->BackAction && IsFocusable(*top->BackAction)) Press(*top->BackAction);
}

void FocusNavigator::Focus(PointerTarget* target) {
    _focus = target ? target->GetHandleAs<PointerTarget>() : Handle<PointerTarget>{};
    if (target) ScrollIntoView(*target);
}

void FocusNavigator::ScrollIntoView(PointerTarget& target) {
    for (GameObject* o = target.GetGameObject().Parent(); o; o = o->Parent()) {
        auto* scroll = o->GetComponent<ScrollView>();
        // Walks outwards to the nearest usable scroll view; only that one is moved.
        if (!scroll || !scroll->IsActiveAndEnabled() || !scroll->content) continue;
        const Rect view = scroll->ClipRect();
        const Rect element = ScreenRectOf(target.GetGameObject());
        const float perUnit = InterfaceRect::Of(*scroll->content).scale.y;
        // The move is divided by this scale below, so a collapsed content has to be left alone.
        if (perUnit <= 0) return;
        float move = 0;  // pixels the content goes up
        // Example at scale 2: an element whose bottom is at 80 in a view starting at 100 needs 20
        // pixels, so the content rises by 10 units. A top at 520 against a view ending at 500
        // gives -20 and lowers it by 10. The clamp keeps the content within its scroll range.
        if (element.Min.y < view.Min.y) move = view.Min.y - element.Min.y;
        else if (element.Max().y > view.Max().y) move = view.Max().y - element.Max().y;
        if (move == 0) return;
        RectTransform& content = *scroll->content;
        content.anchoredPosition.y = std::clamp(content.anchoredPosition.y + move / perUnit, 0.0f, scroll->ScrollRange());
        return;
    }
}

void FocusNavigator::Update() {
    const Input* input = Input::Current();
    if (!input) return;
    // A finger or the mouse takes over again: no ring until the next key.
    for (const Touch& pointer : input->Pointers())
        if (pointer.phase == TouchPhase::Began) _keyboardMode = false;
    if (Suspended && Suspended()) return;

    GameObject* layer = ActiveLayer();
    if (layer != _layer.Get()) {
        _layer = layer ? layer->GetHandle() : Handle<GameObject>{};
        _awaitingMain = layer != nullptr;
        Focus(layer ? Preferred(*layer) : nullptr);
    }
    // A screen sliding in shows its main action a few frames after the rest (a screen rising
    // from below shows its top first): the focus is there from the start, the ring once it is
    // on screen, so the first key never acts on what happened to come into view first.
    PointerTarget* waiting = nullptr;
    if (layer && _awaitingMain) {
        const BaseScreen* top = screens ? screens->Top() : nullptr;
        PointerTarget* main = top && top->UIScreen == layer ? top->MainAction : nullptr;
        if (main && Arriving(*main)) {
            waiting = main;
            if (Focused() != main) Focus(main);
            if (IsFocusable(*main)) _awaitingMain = false;
        } else {
            PointerTarget* preferred = Preferred(*layer);
            if (preferred && preferred != Focused()) Focus(preferred);
            if (!main || (preferred && preferred == main)) _awaitingMain = false;
        }
    }
    // What was focused may have gone (hidden, switched off): the focus moves on at once.
    const bool held = waiting && Focused() == waiting;
    if (layer && !held && (!Focused() || !IsFocusable(*Focused()))) Focus(Preferred(*layer));

    const std::vector<Intent> intents = ReadIntents(*input);
    if (intents.empty()) return;
    // Until the ring shows, a first arrow only shows where the focus is.
    const bool revealOnly = !RingShown();
    _keyboardMode = true;
    _awaitingMain = false;
    for (const Intent intent : intents) {
        layer = ActiveLayer();
        if (intent == Intent::Back) {
            Back(layer);
            continue;
        }
        if (!layer) continue;  // the board has the keys
        PointerTarget* focused = Focused();
        if (intent == Intent::Press) {
            if (focused) Press(*focused);
            continue;
        }
        if (revealOnly && focused && IsFocusable(*focused)) continue;
        auto* slider = dynamic_cast<Slider*>(focused);
        if (slider && (intent == Intent::Left || intent == Intent::Right)) {
            const float step = slider->wholeNumbers ? 1.0f : (slider->maxValue - slider->minValue) / 10.0f;
            slider->SetValue(slider->Value() + (intent == Intent::Right ? step : -step));
            continue;
        }
        const std::vector<PointerTarget*> all = Candidates();
        if (all.empty()) continue;
        const auto at = std::find(all.begin(), all.end(), focused);
        const bool forward = intent == Intent::Next || intent == Intent::Right;
        std::size_t index = 0;
        if (at == all.end()) {
            index = forward ? 0 : all.size() - 1;
        } else {
            const auto i = static_cast<std::size_t>(at - all.begin());
            index = forward ? (i + 1) % all.size() : (i + all.size() - 1) % all.size();
        }
        Focus(all[index]);
    }
}

void FocusNavigator::LateUpdate() {
    if (!Ring) return;
    GameObject& ring = Ring->GetGameObject();
    PointerTarget* focused = Focused();
    GameObject* layer = ActiveLayer();
    const bool show = _keyboardMode && focused && IsFocusable(*focused) && layer && !(Suspended && Suspended());
    if (ring.ActiveSelf() != show) ring.SetActive(show);
    if (!show) return;
    // The ring's canvas: interface units from its bottom-left corner.
    const Canvas* canvas = nullptr;
    for (const GameObject* o = ring.Parent(); o && !canvas; o = o->Parent()) canvas = o->GetComponent<Canvas>();
    if (!canvas) return;
    const Vector2 screenPixels{static_cast<float>(Screen::Width()), static_cast<float>(Screen::Height())};
    const Rect area = canvas->PixelRect(screenPixels);
    const float scale = std::max(0.0001f, canvas->ScaleFactor());
    const GameObject& marked = focused->GetGameObject();
    Rect r = ScreenRectOf(marked);
    // Inside a list the ring stays inside the list's view.
    if (const ScrollView* list = EnclosingList(marked)) r = r.Intersection(list->ClipRect());
    const RingPlace place = PlaceRing(r, NeighbourRects(*layer, marked), RingPadding * scale);

    // Concentric with the element's own corners.
    float corner = 0;
    if (const auto* image = marked.GetComponent<UiImage>()) {
        const auto* rect = marked.GetComponent<RectTransform>();
        const Vector2 perUnit = rect ? InterfaceRect::Of(*rect).scale : Vector2(scale);
        corner = image->cornerRadius * std::min(perUnit.x, perUnit.y);
    }
    const Rect shown = place.rect;
    const float radius = std::min(corner + std::min({place.pad.x, place.pad.y, place.pad.z, place.pad.w}), std::min(shown.Size.x, shown.Size.y) * 0.5f);

    Vector2 low = (shown.Min - area.Min) / scale;
    Vector2 high = (shown.Max() - area.Min) / scale;
    const Vector2 units = area.Size / scale;
    low = glm::max(low, Vector2(0));
    high = glm::min(high, units);
    Ring->anchorMin = Ring->anchorMax = Ring->pivot = {0, 0};
    Ring->anchoredPosition = low;
    Ring->sizeDelta = glm::max(high - low, Vector2(0));
    if (auto* look = ring.GetComponent<FocusRing>()) look->Shape(Ring->sizeDelta * scale, radius, scale);
}

std::vector<Rect> FocusNavigator::NeighbourRects(const GameObject& layer, const GameObject& marked) {
    std::vector<Rect> out;
    const auto related = [&marked](const GameObject& o) {
        for (const GameObject* p = &o; p; p = p->Parent())
            if (p == &marked) return true;
        for (const GameObject* p = &marked; p; p = p->Parent())
            if (p == &o) return true;
        return false;
    };
    const std::function<void(const GameObject&)> walk = [&](const GameObject& o) {
        if (!o.ActiveSelf() || o.IsDestroyed() || CanvasGroup::EffectiveAlpha(o) <= Invisible) return;
        if (OwnTarget(o) && !related(o)) {
            Rect rect = ScreenRectOf(o);
            if (const ScrollView* list = EnclosingList(o)) rect = rect.Intersection(list->ClipRect());
            if (!rect.Empty()) out.push_back(rect);
        }
        for (std::size_t i = 0; i < o.ChildCount(); ++i) walk(o.Child(i));
    };
    walk(layer);
    return out;
}

FocusNavigator::RingPlace FocusNavigator::PlaceRing(const Rect& marked, const std::vector<Rect>& neighbours, float padding) {
    // left, bottom, right, top
    Vector4 pad(padding);
    const auto grown = [&marked](const Vector4& p) {
        return Rect{marked.Min - Vector2(p.x, p.y), marked.Size + Vector2(p.x + p.z, p.y + p.w)};
    };
    const auto meets = [](const Rect& a, const Rect& b) {
        return std::min(a.Max().x, b.Max().x) > std::max(a.Min.x, b.Min.x) && std::min(a.Max().y, b.Max().y) > std::max(a.Min.y, b.Min.y);
    };
    // Each neighbour the ring would reach pulls in the side facing it to half the gap between
    // them, along the axis where they stand furthest apart; one the element touches, to nothing.
    for (const Rect& n : neighbours) {
        if (!meets(grown(pad), n)) continue;
        const float left = marked.Min.x - n.Max().x, right = n.Min.x - marked.Max().x;
        const float below = marked.Min.y - n.Max().y, above = n.Min.y - marked.Max().y;
        const float across = std::max(left, right), along = std::max(below, above);
        if (across >= along) {
            float& side = left >= right ? pad.x : pad.z;
            side = std::clamp(across * 0.5f, 0.0f, side);
        } else {
            float& side = below >= above ? pad.y : pad.w;
            side = std::clamp(along * 0.5f, 0.0f, side);
        }
    }
    return {grown(pad), pad};
}

}  // namespace tilvo
