// The board without a pointer: the arrow keys (or the pad's D-pad and left stick) move a
// highlight between the pieces that face the camera, to the nearest one in the pressed
// direction on screen; Enter, Space or pad A open the highlighted piece through the
// piece-selected event, the path a tap takes. Pieces on faces turned away are skipped; when the
// board turns, the highlight moves to the facing piece nearest where it was. It shows once a
// key or pad has been used and goes when the pointer is used again.
#pragma once

#include "board/GameEvent.h"
#include "engine/render/Camera.h"
#include "engine/scene/Component.h"
#include "engine/scene/Handle.h"
#include "engine/scene/MathTypes.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tilvo {

class PieceFocus : public engine::Component {
public:
    enum class Direction { Up, Down, Left, Right };
    static constexpr float StickThreshold = 0.5f;
    static constexpr float HighlightScale = 1.12f;

    // Authored with the scene.
    std::shared_ptr<GameEvent> OnPieceSelected;     // the event taps raise
    engine::Camera* ViewCamera = nullptr;
    std::function<engine::GameObject*()> Board;     // the board of the game on screen, or null
    std::function<bool()> Suspended;                // true: screens or others have the keys
    engine::Color HighlightColor = engine::Color::Rgba8(255, 196, 0);
    engine::Color HighContrastHighlightColor = engine::Color::Rgba8(0, 150, 255);  // over the yellow high-contrast backs

    // The pieces that face the camera and lie on screen, in reading order (top row first).
    std::vector<engine::GameObject*> FacingPieces() const;
    // The facing piece a press of `direction` moves to from `from`; null when none lies that way.
    engine::GameObject* Neighbour(const engine::GameObject& from, Direction direction) const;
    engine::GameObject* Highlighted() const { return _highlight.Get(); }
    std::optional<engine::Vector2> ScreenPoint(const engine::GameObject& piece) const;  // pixels; none when not facing or off screen

protected:
    void Update() override;
    void OnDisable() override;

private:
    void SetHighlight(engine::GameObject* piece);
    engine::GameObject* NearestTo(engine::Vector2 point) const;

    engine::Handle<engine::GameObject> _highlight;
    engine::Color _savedColor{1, 1, 1, 1};
    engine::Vector3 _savedScale{1, 1, 1};
    engine::Vector2 _lastPoint{0, 0};
    bool _keyboardMode = false;
    engine::Vector2 _stick{0, 0};
};

}  // namespace tilvo
