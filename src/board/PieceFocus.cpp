/*
 * Finds pieces by where they appear on screen and keeps one of them highlighted for play by keys
 * or pad. ScreenPoint is the test the rest builds on: FacingPieces lists the pieces that have a
 * point, and Neighbour and NearestTo choose among those. Each Update settles whether keyboard mode
 * holds, reads the presses, replaces a highlight whose piece lost its point, and then moves it or
 * raises OnPieceSelected. SetHighlight must restore the old piece before it touches the new one,
 * as there is room for one saved colour and one saved scale.
 */
#include "board/PieceFocus.h"

#include "board/PieceHelper.h"

#include "engine/core/Log.h"
#include "engine/core/Screen.h"
#include "engine/input/Input.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/GameObject.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace tilvo {

using namespace engine;

namespace {
int Sign(float v, float threshold) { return v > threshold ? 1 : v < -threshold ? -1 : 0; }

Material* MaterialOf(GameObject& piece) {
    auto* renderer = piece.GetComponent<MeshRenderer>();
    return renderer ? &renderer->GetMaterial() : nullptr;
}
}  // namespace

std::optional<Vector2> PieceFocus::ScreenPoint(const GameObject& piece) const {
    if (!ViewCamera || !piece.ActiveInHierarchy() || piece.IsDestroyed()) return std::nullopt;
    const Transform& t = piece.GetTransform();
    // Measured from the piece itself, so a piece off to the side is judged by its own angle to the
    // camera. Edge-on gives a dot of 0 and counts as turned away.
    const Vector3 toCamera = ViewCamera->GetTransform().Position() - t.Position();
    if (glm::dot(t.Forward(), toCamera) <= 0) return std::nullopt;  // its face is turned away
    const Vector3 s = ViewCamera->WorldToScreenPoint(t.Position());
    // Without the z test a point behind the camera could still land inside the screen's x and y
    // range.
    if (s.z <= 0 || s.x < 0 || s.y < 0 || s.x > static_cast<float>(Screen::Width()) || s.y > static_cast<float>(Screen::Height())) return std::nullopt;
    return Vector2(s.x, s.y);
}

std::vector<GameObject*> PieceFocus::FacingPieces() const {
    std::vector<std::pair<Vector2, GameObject*>> found;
    GameObject* board = Board ? Board() : nullptr;
    if (!board || !board->ActiveInHierarchy()) return {};
    // A board scaled to nothing (paused, shrinking away) shows no piece.
    if (glm::length(board->GetTransform().localScale) < 1e-3f) return {};
    for (std::size_t i = 0; i < board->ChildCount(); ++i) {
        GameObject& piece = board->Child(i);
        if (piece.Tag() != "PIECE") continue;
        if (const auto at = ScreenPoint(piece)) found.emplace_back(*at, &piece);
    }
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        // Screen y grows upward, so the larger y is the higher row.
        if (std::abs(a.first.y - b.first.y) > 1.0f) return a.first.y > b.first.y;
        return a.first.x < b.first.x;
    });
    std::vector<GameObject*> out;
    for (const auto& [at, piece] : found) out.push_back(piece);
    return out;
}

GameObject* PieceFocus::Neighbour(const GameObject& from, Direction direction) const {
    const auto origin = ScreenPoint(from);
    if (!origin) return nullptr;
    const Vector2 axis = direction == Direction::Up ? Vector2(0, 1) : direction == Direction::Down ? Vector2(0, -1)
                         : direction == Direction::Left ? Vector2(-1, 0) : Vector2(1, 0);
    GameObject* best = nullptr;
    float bestScore = std::numeric_limits<float>::max();
    for (GameObject* piece : FacingPieces()) {
        if (piece == &from) continue;
        // Safe to dereference: FacingPieces lists a piece only if ScreenPoint gave it a point, and
        // nothing moves in between.
        const Vector2 d = *ScreenPoint(*piece) - *origin;
        const float along = glm::dot(d, axis);
        // The cross product with a unit axis is the distance to the side. For Right, an offset of
        // (100, 40) gives 100 along and 40 across.
        const float across = std::abs(d.x * axis.y - d.y * axis.x);
        // Within 60 degrees either side of the direction; straight on beats off to the side.
        if (along <= 1.0f || across > along * 1.75f) continue;
        // Sideways distance counts double: for Right, (100, 40) scores 180 and loses to (150, 0)
        // with 150. On a tie the piece first in reading order stays.
        const float score = along + across * 2.0f;
        if (score < bestScore) {
            bestScore = score;
            best = piece;
        }
    }
    return best;
}

GameObject* PieceFocus::NearestTo(Vector2 point) const {
    GameObject* best = nullptr;
    float bestDistance = std::numeric_limits<float>::max();
    for (GameObject* piece : FacingPieces()) {
        const float d = glm::length(*ScreenPoint(*piece) - point);
        if (d < bestDistance) {
            bestDistance = d;
            best = piece;
        }
    }
    return best;
}

// Null only clears. A repeated call with the same piece returns at once, so Update can pass null
// each frame at no cost.
void PieceFocus::SetHighlight(GameObject* piece) {
    GameObject* current = _highlight.Get();
    if (current == piece) return;
    // A piece keeps its own back colour under the highlight (a mismatch's red flush shows over
    // either); anything else on the board has its colour saved and put back.
    if (current) {
        if (auto* helper = current->GetComponent<PieceHelper>()) {
            helper->SetHighlight(std::nullopt);
        } else if (Material* m = MaterialOf(*current)) {
            m->SetColor("Color", _savedColor);
        }
        current->GetTransform().localScale = _savedScale;
    }
    _highlight = piece ? piece->GetHandle() : Handle<GameObject>{};
    if (!piece) return;
    const Color highlight = PieceHelper::HighContrastBacks() ? HighContrastHighlightColor : HighlightColor;
    if (auto* helper = piece->GetComponent<PieceHelper>()) {
        helper->SetHighlight(highlight);
    } else if (Material* m = MaterialOf(*piece)) {
        _savedColor = m->GetColor("Color", Color{1, 1, 1, 1});
        m->SetColor("Color", highlight);
    }
    // Saved before enlarging and put back as it was, so repeated highlights do not make a piece
    // grow.
    _savedScale = piece->GetTransform().localScale;
    piece->GetTransform().localScale = _savedScale * HighlightScale;
    if (const auto at = ScreenPoint(*piece)) _lastPoint = *at;
}

// Update no longer runs once disabled, so the piece would otherwise keep its highlight colour and
// size.
void PieceFocus::OnDisable() { SetHighlight(nullptr); }

void PieceFocus::Update() {
    const Input* input = Input::Current();
    if (!input) return;
    for (const Touch& pointer : input->Pointers())
        if (pointer.phase == TouchPhase::Began) _keyboardMode = false;
    // Suspending hides the highlight but leaves keyboard mode on, so it returns near the last
    // point afterwards. With only the mode off, the keys are still read below, since a press is
    // what turns it on.
    const bool suspended = Suspended && Suspended();
    if (suspended || !_keyboardMode) {
        SetHighlight(nullptr);
        if (suspended) return;
    }

    // One move a frame, and a later test overrides an earlier one: Up and Right together move
    // right.
    std::optional<Direction> move;
    if (input->GetKeyDown(KeyCode::UpArrow) || input->GetPadButtonDown(PadButton::DPadUp)) move = Direction::Up;
    if (input->GetKeyDown(KeyCode::DownArrow) || input->GetPadButtonDown(PadButton::DPadDown)) move = Direction::Down;
    if (input->GetKeyDown(KeyCode::LeftArrow) || input->GetPadButtonDown(PadButton::DPadLeft)) move = Direction::Left;
    if (input->GetKeyDown(KeyCode::RightArrow) || input->GetPadButtonDown(PadButton::DPadRight)) move = Direction::Right;
    const Vector2 stick{static_cast<float>(Sign(input->GetPadAxis(PadAxis::LeftX), StickThreshold)),
                        static_cast<float>(Sign(input->GetPadAxis(PadAxis::LeftY), StickThreshold))};
    // The stick counts only in the frame it crosses the threshold, so holding it gives one move
    // and no repeats.
    if (stick.y > 0 && _stick.y <= 0) move = Direction::Up;
    if (stick.y < 0 && _stick.y >= 0) move = Direction::Down;
    if (stick.x < 0 && _stick.x >= 0) move = Direction::Left;
    if (stick.x > 0 && _stick.x <= 0) move = Direction::Right;
    _stick = stick;
    const bool press = input->GetKeyDown(KeyCode::Return) || input->GetKeyDown(KeyCode::Space) || input->GetPadButtonDown(PadButton::A);
    if (move || press) _keyboardMode = true;
    if (!_keyboardMode) return;

    // The board turned: a piece that no longer faces the camera hands the highlight on.
    GameObject* current = _highlight.Get();
    if (current && !ScreenPoint(*current)) {
        SetHighlight(nullptr);
        current = nullptr;
    }
    if (!current) {
        const Vector2 centre{static_cast<float>(Screen::Width()) * 0.5f, static_cast<float>(Screen::Height()) * 0.5f};
        // A last point of (0, 0) is the starting value and means nothing was highlighted yet. With
        // no facing piece this sets null and is tried again next frame.
        SetHighlight(NearestTo(_lastPoint == Vector2(0, 0) ? centre : _lastPoint));
        return;  // the first press only shows where the highlight is
    }
    if (!current) return;
    // Refreshed each frame, as a turning board carries the piece across the screen.
    if (const auto at = ScreenPoint(*current)) _lastPoint = *at;
    if (move) {
        if (GameObject* next = Neighbour(*current, *move)) SetHighlight(next);
        return;
    }
    if (press && OnPieceSelected) {
        Log::InfoText("KEY ON PIECE " + current->Name());
        OnPieceSelected->Raise(*current);
    }
}

}  // namespace tilvo
