#include "app/CoachMarksLayout.h"

#include "app/CompositionContext.h"
#include "game/GameManager.h"
#include "app/InterfaceStyle.h"
#include "app/ScreenPlacement.h"
#include "camera/OrbitFraming.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/RectTransform.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/UiImage.h"
#include "game/CoachMarks.h"

namespace tilvo {

using namespace engine;
using namespace style;

namespace {
constexpr Vector2 CardSize{620, 180};
const Color CardFace = Color::Rgba8(24, 30, 58, 235);

// A card: a gold-edged rounded face that takes the tap, the icon in a gold disc (a glyph, or
// two small pieces when the glyph is empty), the hint.
Button& Card(Scene& scene, Transform& parent, const std::string& name, const std::string& icon, const std::string& hint) {
    GameObject& card = Element(scene, parent, name, {0, 0}, CardSize);
    UiImage& edge = Fill(card, PanelEdge, CardSize.y * 0.5f, true);
    auto& button = card.AddComponent<Button>();
    button.targetGraphic = &edge;
    Fill(Element(scene, card.GetTransform(), "Face", {0, 0}, CardSize - Vector2(8, 8)), CardFace, CardSize.y * 0.5f - 4, false);
    GameObject& disc = Element(scene, card.GetTransform(), "Icon", {0, 0}, {124, 124});
    Place(disc, {0, 0.5f}, {28, 0}, {124, 124});
    Fill(disc, TitleColor, 62, false);
    const Color ink = Color::Rgba8(24, 30, 58);
    if (!icon.empty()) {
        MakeLabel(scene, disc.GetTransform(), "Glyph", icon, 72, ink, true, {0, 4}, {124, 124});
    } else {
        for (const float x : {-19.0f, 19.0f}) Fill(Element(scene, disc.GetTransform(), "Piece", {x, 0}, {32, 44}), ink, 8, false);
    }
    TextLabel& text = MakeLabel(scene, card.GetTransform(), "Hint", hint, BodySize, TextColor, true, {0, 0}, {400, 140});
    Place(text.GetGameObject(), {0, 0.5f}, {176, 0}, {CardSize.x - 176 - 36, 140});
    text.alignment = TextAlignment::Left;
    return button;
}
}  // namespace

CoachMarks& ComposeCoachMarks(const CompositionContext& context) {
    Scene& scene = context.scene;
    GameManager& manager = *context.game.gameManager;
    Transform& hud = manager.Hud().InGameUI->GetTransform();
    GesturePanOrbit& orbit = *context.game.orbit;
    OrbitFraming& framing = *context.game.framing;
    GameObject& panel = scene.CreateObject("CoachMarks", &hud);
    auto& rect = panel.AddComponent<RectTransform>();
    // On the display itself: the panel is hidden while no mark shows, and a hidden object's
    // components are not run.
    auto& marks = hud.GetGameObject().AddComponent<CoachMarks>();
    marks.Game = &manager;
    marks.Orbit = &orbit;
    marks.Panel = &rect;
    // The words of the two hints; each card breaks its hint where a phone held sideways has room.
    Button& turn = Card(scene, panel.GetTransform(), "CoachTurn", "\u21bb", "Drag to turn\nthe cube");
    Button& pair = Card(scene, panel.GetTransform(), "CoachPair", "", "Tap two pieces\nto find a pair");
    marks.TurnMark = &turn.GetGameObject();
    marks.PairMark = &pair.GetGameObject();
    const auto self = marks.GetHandleAs<CoachMarks>();
    turn.onClick.AddListener([self] {
        if (CoachMarks* m = self.Get()) m->Dismiss(CoachMarks::Mark::Turn);
    });
    pair.onClick.AddListener([self] {
        if (CoachMarks* m = self.Get()) m->Dismiss(CoachMarks::Mark::Pair);
    });
    const auto framingHandle = framing.GetHandleAs<OrbitFraming>();
    marks.Board = [framingHandle]() -> std::optional<Rect> {
        const OrbitFraming* f = framingHandle.Get();
        return f ? f->BoardOnScreen() : std::nullopt;
    };
    marks.Keepout = framing.Keepout;
    panel.SetActive(false);
    return marks;
}

}  // namespace tilvo
