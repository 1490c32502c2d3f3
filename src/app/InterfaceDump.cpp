/*
 * Records what the interface shows at one moment, writes that record as JSON and looks elements up
 * in it by name. Take collects the active canvases in drawing order, and a Walker descends each
 * one, carrying scale, opacity, scroll clipping and layer from parent to child and appending the
 * elements in view. Whether an element can be pressed is decided by a raycast at its centre, so
 * the current event system matters as well as the scene. Snapshot rectangles are in screen pixels
 * with y pointing up; ToJson turns them into window coordinates measured from the top.
 */
#include "app/InterfaceDump.h"

#include "app/ClickBinding.h"
#include "camera/GesturePanOrbit.h"
#include "camera/OrbitFraming.h"
#include "engine/events/EventSystem.h"
#include "engine/gfx/UiLayout.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/PointerRouter.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UiImage.h"
#include "game/GameManager.h"
#include "ui/BaseScreen.h"
#include "ui/DialogManager.h"
#include "ui/ScreenManager.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace tilvo {

using namespace engine;

namespace {
constexpr float Invisible = 0.001f;  // the renderer's cut-off for faded-out trees

// The first handler of a press under the topmost hit at `point`, as the pointer router picks it.
const PointerTarget* PressTargetAt(Vector2 point) {
    const EventSystem* events = EventSystem::Current();
    // Without an event system nothing is found, so no element is reported as interactable.
    if (!events) return nullptr;
    std::vector<RaycastResult> hits;
    events->RaycastAll(point, hits);
    for (const RaycastResult& hit : hits) {
        GameObject* object = hit.gameObject.Get();
        // Hits on destroyed objects, or on parts a scroll view has clipped away at this point, do
        // not block what lies below them.
        if (!object || ScrollView::IsClippedAway(*object, point)) continue;
        // The first remaining hit decides alone: if no handler is found for it the answer is null,
        // even when a button lies underneath.
        return PointerRouter::FindTarget(object, [](const PointerTarget& t) { return t.HandlesPress(); });
    }
    return nullptr;
}

// Looks at the object's own components and not at its parents, so a caption inside a button does
// not count as pressable itself.
const PointerTarget* OwnPressTarget(const GameObject& object) {
    for (const auto& component : object.Components()) {
        const auto* target = dynamic_cast<const PointerTarget*>(component.get());
        if (target && target->IsActiveAndEnabled() && target->HandlesPress()) return target;
    }
    return nullptr;
}

// Walks canvases depth first and appends to the caller's snapshot. Settings that apply to a
// subtree travel as parameters by value, so a change reaches the descendants but not the siblings.
// It keeps references to the measure function and the snapshot, which must outlive it.
class Walker {
public:
    Walker(const ScreenManager* screens, Vector2 screenPixels, const InterfaceDump::MeasureText& measure, InterfaceSnapshot& out)
        : _screenPixels(screenPixels), _measure(measure), _out(out) {
        // Without a screen manager, layers come from the canvases and modal backdrops.
        if (!screens) return;
        for (const BaseScreen* screen : screens->GetGameObject().GetScene().FindObjectsOfType<BaseScreen>(true))
            if (screen->UIScreen) _screenRoots.insert(screen->UIScreen);
        if (screens->dialogManager && screens->dialogManager->canvas) _dialogCanvas = &screens->dialogManager->canvas->GetGameObject();
    }

    void WalkCanvas(const engine::Canvas& canvas, const std::string& path) {
        const GameObject& root = canvas.GetGameObject();
        const UiSpace space = UiSpace::ForCanvas(canvas, _screenPixels);
        const auto* group = root.GetComponent<CanvasGroup>();
        // Walk multiplies by the root's own group again, so that factor is divided out here. With
        // 0.8 from above and 0.5 on the root, the effective 0.4 becomes 0.8, and Walk brings it
        // back to 0.4. A group at zero is left undivided to avoid dividing by zero.
        const float alpha = CanvasGroup::EffectiveAlpha(root) / (group && group->Enabled() && group->alpha > 0 ? group->alpha : 1.0f);
        Walk(root, path, path, space, alpha, space.scale.x, std::nullopt);
    }

private:
    // `clip`: the viewport of the scroll views around, where their content alone is drawn.
    void Walk(const GameObject& object, const std::string& path, std::string layer, const UiSpace& space, float alpha, float canvasFactor,
              std::optional<Rect> clip) {
        if (!object.ActiveSelf() || object.IsDestroyed()) return;
        UiSpace own = space;
        const auto* rect = object.GetComponent<RectTransform>();
        // An object that carries a canvas is no element itself and keeps the space it was given.
        const bool element = rect && !object.GetComponent<engine::Canvas>();
        if (element) own = space.Child(*rect, object.GetTransform().localScale);
        // Opacity multiplies down the tree, so two nested groups at 0.5 leave 0.25; once it falls
        // to the cut-off the whole subtree is skipped.
        if (const auto* group = object.GetComponent<CanvasGroup>(); group && group->Enabled()) alpha *= group->alpha;
        if (alpha <= Invisible) return;  // not drawn, so not shown

        // Remembered as an index because the children's appends may reallocate the vector and
        // would invalidate a reference.
        const std::size_t index = _out.elements.size();
        const Rect whole = own.ScreenRect();
        // Scrolled out of sight it is not drawn, though its children may still reach into view.
        const bool shown = element && (!clip || !whole.Intersection(*clip).Empty());
        if (shown) {
            // A screen's root, a dialog or a modal backdrop starts a new layer, named by its path
            // and inherited by its descendants.
            if (_screenRoots.contains(&object) || object.Parent() == _dialogCanvas || IsModalBackdrop(object, whole)) layer = path;
            InterfaceElement e;
            e.path = path;
            e.name = object.Name();
            e.layer = layer;
            // Set before Describe, which probes the centre of this rectangle: a half-scrolled
            // button is tested in its visible part.
            e.rect = clip ? whole.Intersection(*clip) : whole;
            Describe(object, own, canvasFactor, e);
            if (clip && e.textRect) e.textRect = e.textRect->Intersection(*clip);
            _out.elements.push_back(std::move(e));
        }
        if (const auto* scroll = object.GetComponent<ScrollView>(); scroll && scroll->IsActiveAndEnabled() && rect) {
            const Rect view = scroll->viewport ? UiSpace::Of(*scroll->viewport, _screenPixels).ScreenRect() : whole;
            // Narrowed after the scroll view itself was recorded, so it limits the content alone.
            // Nested scroll views intersect, and an empty result means no content can be seen.
            clip = clip ? clip->Intersection(view) : view;
            if (clip->Empty()) return;
        }
        for (std::size_t i = 0; i < object.ChildCount(); ++i) {
            const GameObject& child = object.Child(i);
            Walk(child, path + "/" + child.Name(), layer, own, alpha, canvasFactor, clip);
        }
        // An object that was not recorded has no entry at this index; the slot may belong to a
        // descendant or lie past the end.
        if (!shown) return;
        // What the element holds is known once its children are walked.
        InterfaceElement& e = _out.elements[index];
        // Whatever follows the index was appended by this subtree. With index 4, a size of 5 means
        // nothing inside and a size of 7 means two descendants.
        const bool holdsElements = _out.elements.size() > index + 1;
        if (e.kind == "image" && holdsElements) e.kind = "panel";
        // A button or toggle takes its caption from the first non-empty text below it, in tree
        // order.
        if ((e.kind == "button" || e.kind == "toggle") && e.text.empty()) {
            for (std::size_t i = index + 1; i < _out.elements.size(); ++i)
                if (_out.elements[i].kind == "text" && !_out.elements[i].text.empty()) {
                    e.text = _out.elements[i].text;
                    break;
                }
        }
    }

    // A full-window picture that takes taps: what is drawn under it is out of reach, as under a dialog.
    bool IsModalBackdrop(const GameObject& object, const Rect& r) const {
        const auto* image = object.GetComponent<UiImage>();
        // Half a pixel of tolerance absorbs rounding: on a screen 1280 wide the picture must start
        // at 0.5 or less and reach at least 1279.5.
        return image && image->IsActiveAndEnabled() && image->raycastTarget && r.Min.x <= 0.5f && r.Min.y <= 0.5f &&
               r.Max().x >= _screenPixels.x - 0.5f && r.Max().y >= _screenPixels.y - 0.5f;
    }

    // The order of the tests settles objects with several components: a button that also has an
    // image is a button. An object matching none of them stays a panel.
    void Describe(const GameObject& object, const UiSpace& own, float canvasFactor, InterfaceElement& e) const {
        e.kind = "panel";
        if (const auto* toggle = object.GetComponent<Toggle>()) {
            e.kind = "toggle";
            e.isOn = toggle->IsOn();
        } else if (const auto* slider = object.GetComponent<Slider>()) {
            e.kind = "slider";
            e.value = slider->Value();
        } else if (object.GetComponent<Button>()) {
            e.kind = "button";
        } else if (const auto* label = object.GetComponent<TextLabel>(); label && label->IsActiveAndEnabled()) {
            e.kind = "text";
            e.text = label->Text();
            e.textRect = DrawnText(*label, own, canvasFactor);
        } else if (const auto* image = object.GetComponent<UiImage>(); image && image->IsActiveAndEnabled()) {
            e.kind = "image";
        }
        if (const auto* binding = object.GetComponent<ClickBinding>()) e.handler = binding->handler;

        const PointerTarget* target = OwnPressTarget(object);
        bool takes = target != nullptr;
        // A selectable answers for itself, while other press targets depend on the canvas groups
        // around them. With no target the cast yields null and the result stays false.
        if (const auto* selectable = dynamic_cast<const Selectable*>(target)) takes = selectable->IsInteractable();
        else if (target) takes = CanvasGroup::IsInteractable(object);
        // Something drawn over it (a dialog's backdrop, another screen) takes the tap first.
        e.interactable = takes && PressTargetAt(e.rect.Center()) == target;
    }

    // Where the renderer puts the label's text inside its rectangle.
    std::optional<Rect> DrawnText(const TextLabel& label, const UiSpace& own, float canvasFactor) const {
        if (!_measure || label.Text().empty()) return std::nullopt;
        // The scale that local scaling adds on top of the canvas's own. The floor keeps the
        // division below defined when an element is scaled to zero.
        const float stretch = std::max(1e-4f, own.scale.y / canvasFactor);
        // Text is sized at the canvas's scale and stretched afterwards. With a canvas factor of
        // 1.5 and an own scale of 0.75, the stretch is 0.5: a box 200 pixels wide is fitted as
        // 400, a fitted size of 30 is measured at 45 pixels, and a measured width of 300 ends up
        // as 150.
        const int pixels = static_cast<int>(std::max(1.0f, std::round(label.FittedSize(own.ScreenRect().Size / stretch, canvasFactor) * canvasFactor)));
        const auto measured = _measure(label.Text(), pixels, label.bold, label.alignment);
        if (!measured) return std::nullopt;
        const Vector2 size = *measured * (own.scale.y / canvasFactor);
        const Rect box = own.ScreenRect();
        // The alignment value numbers a grid of three by three, row by row from the top left: 5
        // gives column 2 and row 1, the right edge at middle height.
        const int column = static_cast<int>(label.alignment) % 3;
        const int row = static_cast<int>(label.alignment) / 3;
        Vector2 at = box.Min;
        at.x += column == 0 ? 0.0f : column == 1 ? (box.Size.x - size.x) * 0.5f : box.Size.x - size.x;
        // Because y points up, the bottom row adds nothing and the top row adds all the spare
        // height: 60 for a text 40 high in a box of 100.
        at.y += row == 2 ? 0.0f : row == 1 ? (box.Size.y - size.y) * 0.5f : box.Size.y - size.y;
        return Rect{at, size};
    }

    Vector2 _screenPixels;
    const InterfaceDump::MeasureText& _measure;
    InterfaceSnapshot& _out;
    std::unordered_set<const GameObject*> _screenRoots;
    const GameObject* _dialogCanvas = nullptr;
};

// Canvases as the renderer finds them: anywhere in the active tree, drawn by sorting order.
void FindCanvases(const GameObject& object, const std::string& path, std::vector<std::pair<const Canvas*, std::string>>& out) {
    if (!object.ActiveSelf() || object.IsDestroyed()) return;
    // The search stops at a canvas, as Walk covers everything below it; going on would record
    // nested canvases twice.
    if (const auto* canvas = object.GetComponent<Canvas>(); canvas && canvas->IsActiveAndEnabled()) {
        out.emplace_back(canvas, path);
        return;
    }
    for (std::size_t i = 0; i < object.ChildCount(); ++i) FindCanvases(object.Child(i), path + "/" + object.Child(i).Name(), out);
}

std::optional<std::string> OpenDialog(const ScreenManager* screens) {
    if (!screens || !screens->dialogManager || !screens->dialogManager->canvas) return std::nullopt;
    const GameObject& canvas = screens->dialogManager->canvas->GetGameObject();
    // Runs from the last child to the first, so the active dialog added latest wins. Decrementing
    // inside the test keeps the unsigned index from wrapping, also with no children.
    for (std::size_t i = canvas.ChildCount(); i-- > 0;) {
        const GameObject& dialog = canvas.Child(i);
        if (!dialog.ActiveInHierarchy() || dialog.IsDestroyed()) continue;
        if (const GameObject* title = dialog.Find("DialogPanel/Header/Title"))
            if (const auto* label = title->GetComponent<TextLabel>()) return label->Text();
        // A dialog without a title label is reported by its object name.
        return dialog.Name();
    }
    return std::nullopt;
}

// Rounded as a double, so the JSON shows 12.3 and not the long tail of digits a widened float
// would print.
double Tenth(float v) { return std::round(static_cast<double>(v) * 10.0) / 10.0; }
}  // namespace

InterfaceSnapshot InterfaceDump::Take(const Scene& scene, const ScreenManager* screens, Vector2 screenPixels, const MeasureText& measure) {
    InterfaceSnapshot out;
    out.screenPixels = screenPixels;
    if (screens)
        for (const auto& handle : screens->screenStack)
            if (const BaseScreen* screen = handle.Get()) out.screens.push_back(screen->ClassName());
    out.dialog = OpenDialog(screens);

    std::vector<std::pair<const Canvas*, std::string>> canvases;
    for (std::size_t i = 0; i < scene.RootCount(); ++i) FindCanvases(scene.Root(i), scene.Root(i).Name(), canvases);
    // Canvases with equal sorting order keep their tree order because the sort is stable.
    std::stable_sort(canvases.begin(), canvases.end(), [](const auto& a, const auto& b) { return a.first->sortingOrder < b.first->sortingOrder; });
    Walker walker(screens, screenPixels, measure, out);
    for (const auto& [canvas, path] : canvases) walker.WalkCanvas(*canvas, path);

    // The board, while one is out under the framing's target.
    if (const OrbitFraming* framing = scene.FindObjectOfType<OrbitFraming>(); framing && framing->Orbit && framing->Orbit->OrbitTarget) {
        const GameObject& target = framing->Orbit->OrbitTarget->GetGameObject();
        bool boardOut = false;
        // One active child that is not destroyed is enough for a board to count as out; otherwise
        // the playfield stays unset.
        for (std::size_t i = 0; i < target.ChildCount(); ++i) boardOut = boardOut || (target.Child(i).ActiveSelf() && !target.Child(i).IsDestroyed());
        if (target.ActiveInHierarchy() && boardOut) {
            out.playfield = framing->BoardOnScreen();
            if (const GameManager* manager = scene.FindObjectOfType<GameManager>(); manager && manager->Hud().InGameUI) out.playfieldLayer = manager->Hud().InGameUI->Name();
        }
    }
    return out;
}

std::string InterfaceDump::ToJson(const InterfaceSnapshot& snapshot, Vector2 windowSize) {
    using Json = nlohmann::ordered_json;
    // Screen pixels per window unit, which differ on high-density displays. The minimum of 1 keeps
    // a window of zero size from dividing by zero.
    const Vector2 perWindowPixel{snapshot.screenPixels.x / std::max(1.0f, windowSize.x), snapshot.screenPixels.y / std::max(1.0f, windowSize.y)};
    const auto toWindow = [&](const Rect& r) {
        // Flips the axis: on a screen 2560 by 1440 in a window of 1280 by 720, a rectangle at
        // (200, 1300) sized 400 by 100 has its top at 40 and becomes [100, 20, 200, 50].
        const float top = snapshot.screenPixels.y - r.Max().y;
        return Json::array({Tenth(r.Min.x / perWindowPixel.x), Tenth(top / perWindowPixel.y), Tenth(r.Size.x / perWindowPixel.x),
                            Tenth(r.Size.y / perWindowPixel.y)});
    };
    Json elements = Json::array();
    for (const InterfaceElement& e : snapshot.elements) {
        Json j;
        j["path"] = e.path;
        j["name"] = e.name;
        j["kind"] = e.kind;
        j["text"] = e.text;
        j["rect"] = toWindow(e.rect);
        j["interactable"] = e.interactable;
        // A toggle gives true or false, a slider its number and other kinds null. The key is
        // present either way, unlike textRect, which is left out when the text was not measured.
        j["value"] = e.isOn ? Json(*e.isOn) : e.value ? Json(*e.value) : Json(nullptr);
        j["handler"] = e.handler ? Json(*e.handler) : Json(nullptr);
        j["layer"] = e.layer;
        if (e.textRect) j["textRect"] = toWindow(*e.textRect);
        elements.push_back(std::move(j));
    }
    Json playfield(nullptr);
    if (snapshot.playfield) playfield = Json{{"rect", toWindow(*snapshot.playfield)}, {"layer", snapshot.playfieldLayer}};
    // One element a line: readable in a terminal and in a diff of two runs.
    std::string out = "{\"window\": " + Json::array({static_cast<int>(std::lround(windowSize.x)), static_cast<int>(std::lround(windowSize.y))}).dump() +
                      ", \"framesPresented\": " + std::to_string(snapshot.framesPresented) +
                      ",\n \"screens\": " + Json(snapshot.screens).dump() +
                      ",\n \"dialog\": " + (snapshot.dialog ? Json(*snapshot.dialog) : Json(nullptr)).dump() +
                      ",\n \"playfield\": " + playfield.dump() + ",\n \"elements\": [";
    for (std::size_t i = 0; i < elements.size(); ++i) out += (i ? ",\n  " : "\n  ") + elements[i].dump();
    return out + (elements.empty() ? "]}\n" : "\n ]}\n");
}

const InterfaceElement* InterfaceDump::Find(const InterfaceSnapshot& snapshot, std::string_view name) {
    if (name.empty()) return nullptr;
    // Matches the object name, the click handler, or the end of the path in whole segments:
    // "Header/Title" finds "Panel/Header/Title", but "der/Title" does not. The length check comes
    // first so that the index of the slash cannot wrap below zero.
    const auto matches = [name](const InterfaceElement& e) {
        const std::string_view path = e.path;
        return e.name == name || (e.handler && *e.handler == name) ||
               (path.size() > name.size() && path.ends_with(name) && path[path.size() - name.size() - 1] == '/');
    };
    const InterfaceElement* first = nullptr;
    for (const InterfaceElement& e : snapshot.elements) {
        if (!matches(e)) continue;
        // The first match that can be pressed wins over earlier ones that cannot; failing that,
        // the first match in snapshot order is returned. The pointer leads into the snapshot and
        // lasts no longer than its element list.
        if (e.interactable) return &e;
        if (!first) first = &e;
    }
    return first;
}

}  // namespace tilvo
