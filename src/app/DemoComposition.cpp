/*
 * Builds a playable matching-pairs scene on a cube and runs it with two small components.
 * ComposeDemoScene creates the camera, board, labels and overlay between BeginConstruction and
 * EndConstruction, then hands the labels to the play component. Both components read the same
 * pointers: one turns a drag into camera angles, the other turns a short press into a raycast,
 * opens the piece hit and starts a routine once it has two. That routine alone changes moves,
 * matches, streak and score, and a flag drops taps while it runs.
 */
#include "app/DemoComposition.h"

#include "app/TestTheme.h"
#include "board/PieceHelper.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/events/EventSystem.h"
#include "engine/events/PhysicsRaycaster.h"
#include "engine/gfx/DirectionalLight.h"
#include "engine/gfx/GraphicRaycaster.h"
#include "engine/input/Input.h"
#include "engine/physics/BoxCollider.h"
#include "engine/platform/PerformanceOverlay.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/RectTransform.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/UiImage.h"
#include "game/GameMaster.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace tilvo {

using namespace engine;

namespace {

// Compared with the straight distance from press to release: (100, 100) to (110, 106) is about
// 11.7 pixels and taps, to (110, 110) is 14.1 and does not.
constexpr float TapSlop = 14.0f;  // pixels a finger may wander and still tap

// Stand-in for the orbit camera until it lands: a drag turns the camera around the board,
// the wheel or a pinch moves it closer.
class DemoOrbit : public Component {
public:
    float yaw = -28.0f, pitch = 22.0f, distance = 6.0f;

protected:
    void Start() override { Apply(); }
    void Update() override {
        const Input* input = Input::Current();
        if (!input) return;
        const auto pointers = input->Pointers();
        if (pointers.size() == 1 && (pointers[0].phase == TouchPhase::Moved)) {
            yaw += pointers[0].deltaPosition.x * 0.35f;
            // Stopping at 80 degrees keeps the camera short of straight up or down, where yaw
            // would only roll the view.
            pitch = std::clamp(pitch - pointers[0].deltaPosition.y * 0.35f, -80.0f, 80.0f);
        }
        const float zoom = input->MouseScrollDelta() * 0.08f + input->PinchDelta();
        // The step scales with the current distance: from 6, one wheel unit gives 6 × 0.92 = 5.52.
        // The clamp also catches a zoom above 1, which would make the distance negative.
        if (zoom != 0.0f) distance = std::clamp(distance * (1.0f - zoom), 3.0f, 20.0f);
        Apply();
    }

private:
    void Apply() {
        GetTransform().localRotation = EulerDegrees({pitch, yaw, 0});
        // Backing off along the rotated view axis keeps the origin, where the board sits, in the
        // centre of the picture at every angle.
        GetTransform().localPosition = GetTransform().localRotation * Vector3(0, 0, -distance);
    }
};

// Stand-in for the game manager's turn until it lands: two taps turn two pieces up; a pair
// stays up, anything else turns down after the mismatch delay. Keeps the in-game labels.
class DemoPlay : public Component {
public:
    Transform* board = nullptr;
    TextLabel* moves = nullptr;
    TextLabel* matches = nullptr;
    TextLabel* time = nullptr;
    TextLabel* score = nullptr;
    TextLabel* message = nullptr;
    int totalMatches = 0;

protected:
    void Start() override {
        Refresh();
        if (message) message->GetGameObject().SetActive(false);
    }
    void Update() override {
        _elapsed += Time::DeltaTime();
        if (time) time->SetText("Time: " + Elapsed(_elapsed));
        AnimateMessage();
        const Input* input = Input::Current();
        if (!input) return;
        // Start points are kept per finger id, so several fingers can be down at once; a release
        // with no recorded press is ignored.
        for (const Touch& t : input->Pointers()) {
            if (t.phase == TouchPhase::Began) {
                _start[t.fingerId] = t.position;
            } else if (t.phase == TouchPhase::Ended) {
                const auto it = _start.find(t.fingerId);
                if (it != _start.end() && glm::distance(it->second, t.position) <= TapSlop) Tap(t.position);
                _start.erase(t.fingerId);
            }
        }
    }

private:
    static std::string Elapsed(double seconds) {
        const long long whole = static_cast<long long>(std::floor(seconds / 60.0));
        return fmt::format("{:02}:{:02}", whole, static_cast<long long>(std::lround(std::fmod(seconds, 60.0))));
    }

    // The first thing under the point, as the event system orders it (interface first); only
    // a piece counts.
    static PieceHelper* Pick(const Vector2& screen) {
        const EventSystem* events = EventSystem::Current();
        if (!events) return nullptr;
        std::vector<RaycastResult> hits;
        events->RaycastAll(screen, hits);
        if (hits.empty() || !hits.front().gameObject) return nullptr;
        GameObject& object = *hits.front().gameObject;
        return object.CompareTag("PIECE") ? object.GetComponent<PieceHelper>() : nullptr;
    }

    void Tap(const Vector2& screen) {
        PieceHelper* piece = Pick(screen);
        if (!piece) return;
        Log::InfoText("Piece Selected: " + piece->GetName());
        // The open test keeps a second tap on the same piece from pairing it with itself. Taps
        // during a check are dropped, not queued.
        if (piece->IsOpen() || _checking) return;
        piece->DoOpen();
        if (!_first) {
            _first = piece;
            return;
        }
        _second = piece;
        StartRoutine(Check());
    }

    // Settles the pair in _first and _second. _checking stays set across the wait, because a tap
    // accepted in between would replace _second and start another check while this one still has
    // to close both pieces.
    Routine Check() {
        _checking = true;
        ++_moves;
        Refresh();
        if (_first->GetPictureIndex() == _second->GetPictureIndex()) {
            ++_matches;
            ++_streak;
            // Both counters are raised before this, so with 12 pairs the first match adds 100 × 1
            // × 12 / 2 + 1000 = 1600, and a second in a row adds 100 × 2 × 11 / 2 + 1000 = 2100.
            _score += 100 * _streak * std::max(1, totalMatches - _matches + 1) / 2 + 1000;
            ShowMessage(_streak >= 2 ? fmt::format("Match Streak: {}\nScore Bonus: {}", _streak, 20 * (_streak - 1)) : "New Match Streak!");
        } else {
            co_await WaitForSeconds{GameMaster::mismatch_ui_delay};
            _first->DoClose();
            _second->DoClose();
            if (_streak > 0) ShowMessage("Match Streak Ended!");
            _streak = 0;
        }
        _first = _second = nullptr;
        _checking = false;
        Refresh();
    }

    void Refresh() {
        if (moves) moves->SetText("Moves: " + std::to_string(_moves));
        if (matches) matches->SetText(fmt::format("Matches: {}/{}", _matches, totalMatches));
        if (score) score->SetText(GroupThousands(_score));
    }

    void ShowMessage(const std::string& text) {
        if (!message) return;
        message->SetText(text);
        message->GetGameObject().SetActive(true);
        _messageTime = 0;
    }

    // One message lasts 2 seconds: it grows from 1 to 1.5 over 0.75 s, holds for 0.5 s and shrinks
    // back over 0.75 s. At 0.375 s, and again at 1.625 s, the scale is 1.25.
    void AnimateMessage() {
        if (!message || !message->GetGameObject().ActiveSelf()) return;
        _messageTime += Time::DeltaTime();
        const float step = 0.75f;
        float s = 1.5f;
        if (_messageTime < step) s = 1.0f + 0.5f * (_messageTime / step);
        else if (_messageTime > step + 0.5f) s = 1.5f - 0.5f * std::min(1.0f, (_messageTime - step - 0.5f) / step);
        message->GetTransform().localScale = Vector3(s, s, 1);
        if (_messageTime >= 2 * step + 0.5f) {
            message->GetGameObject().SetActive(false);
            message->GetTransform().localScale = Vector3(1);
        }
    }

    PieceHelper* _first = nullptr;
    PieceHelper* _second = nullptr;
    bool _checking = false;
    int _moves = 0, _matches = 0, _streak = 0;
    long long _score = 0;
    double _elapsed = 0;
    float _messageTime = 0;
    std::map<int, Vector2> _start;
};

// The anchor doubles as the pivot, so position is measured between matching corners: anchor {1, 1}
// with {-40, -22} puts the label's top right corner 40 left of and 22 below its parent's.
TextLabel& Label(Scene& scene, Transform& parent, const std::string& name, Vector2 anchor, Vector2 position, Vector2 size, float fontSize,
                 TextAlignment alignment, bool bold = false) {
    GameObject& o = scene.CreateObject(name, &parent);
    auto& rect = o.AddComponent<RectTransform>();
    rect.anchorMin = rect.anchorMax = anchor;
    rect.pivot = anchor;
    rect.anchoredPosition = position;
    rect.sizeDelta = size;
    auto& label = o.AddComponent<TextLabel>();
    label.fontSize = fontSize;
    label.alignment = alignment;
    label.bold = bold;
    return label;
}

// Covers the six sides of a solid core with square pieces and deals each picture to two of them.
// The larger count sets the spacing, so 2 rows of 3 get a pitch of 2 / 3 and leave a margin above
// and below.
void BuildBoard(Scene& scene, Transform& parent, int rows, int columns) {
    GameObject& board = scene.CreateObject("Board", &parent);
    const float edge = 2.0f;
    const float thickness = 0.12f;
    const int across = std::max(rows, columns);
    const float pitch = edge / static_cast<float>(across);
    const float tile = pitch * 0.93f;

    GameObject& core = scene.CreateObject("Core", &board.GetTransform());
    auto& coreRenderer = core.AddComponent<MeshRenderer>();
    // Slightly larger than the cube the pieces sit on: its surface is at 2.072 / 2 = 1.036 while
    // the piece backs are at 1.0, so they sink in and leave no gap behind them.
    coreRenderer.mesh = Mesh::Box(Vector3(edge + thickness * 0.6f));
    auto coreMaterial = std::make_shared<Material>("Standard");
    coreMaterial->SetColor("Color", Color::Rgba8(28, 40, 62));
    coreRenderer.SetSharedMaterial(coreMaterial);

    const MeshPtr pieceMesh = Mesh::Box({tile, tile, thickness}, 0.02f);
    auto pieceMaterial = std::make_shared<Material>("Piece");
    pieceMaterial->SetColor("Color", Color::Rgba8(52, 132, 196));
    pieceMaterial->SetFloat(PieceHelper::Transition, 0.0f);

    struct Face {
        Vector3 normal, up;
    };
    // Top and bottom take their up from the z axis, since an up parallel to the normal would make
    // the cross product below zero.
    const Face faces[6] = {{{0, 0, -1}, {0, 1, 0}}, {{1, 0, 0}, {0, 1, 0}}, {{0, 0, 1}, {0, 1, 0}},
                           {{-1, 0, 0}, {0, 1, 0}}, {{0, 1, 0}, {0, 0, 1}}, {{0, -1, 0}, {0, 0, -1}}};
    const int count = 6 * rows * columns;
    const auto pictures = GenerateTestTheme(std::max(1, count / 2));
    std::vector<int> deal(static_cast<std::size_t>(count));
    // Six faces make count even for any size, so every index appears exactly twice: with 24
    // pieces, 0, 0, 1, 1 up to 11, 11.
    for (int i = 0; i < count; ++i) deal[static_cast<std::size_t>(i)] = (i / 2) % std::max(1, count / 2);
    // A Fisher-Yates shuffle from the end: each place swaps with itself or an earlier one. Range
    // must exclude its upper bound, as i + 1 equals count on the first step.
    for (int i = count - 1; i > 0; --i) std::swap(deal[static_cast<std::size_t>(i)], deal[static_cast<std::size_t>(Random::Range(0, i + 1))]);

    int index = 0;
    for (int f = 0; f < 6; ++f) {
        const Vector3 n = faces[f].normal, up = faces[f].up;
        const Vector3 right = glm::cross(up, -n);  // as a person facing this side sees it
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < columns; ++c, ++index) {
                // The numbers are joined without separators, so names stay unambiguous while row
                // and column indices are single digits.
                GameObject& piece = scene.CreateObject(fmt::format("{}{}{}", f, r, c), &board.GetTransform());
                piece.SetTag("PIECE");
                const float x = (static_cast<float>(c) - static_cast<float>(columns - 1) * 0.5f) * pitch;
                const float y = (static_cast<float>(rows - 1) * 0.5f - static_cast<float>(r)) * pitch;
                piece.GetTransform().localPosition = n * (edge * 0.5f + thickness * 0.5f) + right * x + up * y;
                // Forward points out of the board; LocatePiece depends on this to tell which way a
                // piece faces.
                piece.GetTransform().localRotation = LookRotation(n, up);
                auto& renderer = piece.AddComponent<MeshRenderer>();
                renderer.mesh = pieceMesh;
                renderer.SetSharedMaterial(pieceMaterial);
                piece.AddComponent<BoxCollider>().size = {tile, tile, thickness};
                auto& helper = piece.AddComponent<PieceHelper>();
                const int p = deal[static_cast<std::size_t>(index)];
                helper.SetPictureTexture(pictures[static_cast<std::size_t>(p)], p);
            }
        }
    }
}

}  // namespace

// Works from the right, so each comma leaves the places still to be filled unshifted: 1234567
// becomes 1234,567 and then 1,234,567. The sign is kept out, or -123 would turn into -,123.
std::string GroupThousands(long long value) {
    std::string digits = std::to_string(value < 0 ? -value : value);
    for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3) digits.insert(static_cast<std::size_t>(i), ",");
    return value < 0 ? "-" + digits : digits;
}

DemoScene ComposeDemoScene(Scene& scene, int rows, int columns) {
    DemoScene out;
    scene.BeginConstruction();

    GameObject& cameraObject = scene.CreateObject("Main Camera");
    out.camera = &cameraObject.AddComponent<Camera>();
    out.camera->fieldOfView = 50.0f;
    out.camera->backgroundColor = Color::Rgba8(30, 36, 64);
    cameraObject.AddComponent<PhysicsRaycaster>();
    cameraObject.AddComponent<DemoOrbit>();

    GameObject& sun = scene.CreateObject("Sun");
    sun.GetTransform().localRotation = EulerDegrees({48, 32, 0});
    sun.AddComponent<DirectionalLight>();

    GameObject& boardParent = scene.CreateObject("BoardParent");
    out.boardParent = &boardParent.GetTransform();
    BuildBoard(scene, boardParent.GetTransform(), rows, columns);

    GameObject& ui = scene.CreateObject("InGameUI");
    ui.AddComponent<Canvas>();
    ui.AddComponent<GraphicRaycaster>();
    GameObject& bar = scene.CreateObject("TopBar", &ui.GetTransform());
    auto& barRect = bar.AddComponent<RectTransform>();
    barRect.anchorMin = {0, 1};
    barRect.anchorMax = {1, 1};
    barRect.pivot = {0.5f, 1};
    barRect.anchoredPosition = {0, -16};
    barRect.sizeDelta = {-32, 150};
    auto& barImage = bar.AddComponent<UiImage>();
    barImage.color = Color{0.04f, 0.05f, 0.10f, 0.55f};
    barImage.cornerRadius = 30;
    // Pick looks only at the front hit, so a bar that took rays would block taps on pieces behind
    // it.
    barImage.raycastTarget = false;

    Transform& barT = bar.GetTransform();
    out.movesText = &Label(scene, barT, "AttemptsText", {0, 1}, {40, -22}, {600, 56}, 42, TextAlignment::Left);
    out.matchesText = &Label(scene, barT, "MatchesText", {0, 1}, {40, -80}, {600, 56}, 42, TextAlignment::Left);
    out.timeText = &Label(scene, barT, "TimeElapsedText", {1, 1}, {-40, -22}, {600, 56}, 42, TextAlignment::Right);
    out.scoreText = &Label(scene, barT, "ScoreText", {0.5f, 1}, {0, -22}, {700, 110}, 84, TextAlignment::Center, true);
    out.scoreText->color = Color::Rgba8(255, 214, 102);
    out.messageText = &Label(scene, ui.GetTransform(), "InGameMessage", {0.5f, 0.5f}, {0, 0}, {1400, 300}, 76, TextAlignment::Center, true);
    out.messageText->color = Color::Rgba8(255, 236, 150);
    out.timeText->SetText("Time: 00:00");

    // Start already uses the labels and the total, so these fields must be filled before it runs.
    auto& play = boardParent.AddComponent<DemoPlay>();
    play.board = &boardParent.GetTransform();
    play.moves = out.movesText;
    play.matches = out.matchesText;
    play.time = out.timeText;
    play.score = out.scoreText;
    play.message = out.messageText;
    play.totalMatches = 6 * rows * columns / 2;

    GameObject& overlay = scene.CreateObject("PerformanceOverlay");
    out.overlay = &overlay.AddComponent<PerformanceOverlay>();

    scene.EndConstruction();
    return out;
}

std::optional<Vector2> LocatePiece(const Scene& scene, const std::string& name) {
    const Camera* camera = Camera::Main();
    if (!camera) return std::nullopt;
    const GameObject* found = nullptr;
    scene.ForEachObject([&](GameObject& o) {
        if (!found && o.Name() == name && o.CompareTag("PIECE") && o.ActiveInHierarchy()) found = &o;
    });
    if (!found) return std::nullopt;
    // A piece on a far side of the board is not on screen even though its centre projects there.
    const Vector3 toPiece = found->GetTransform().Position() - camera->GetTransform().Position();
    // Forward is the outward normal, so a negative product means the piece faces the camera: seen
    // from (0, 0, -6), a front piece straight ahead at z = -1.06 gives -4.94.
    if (glm::dot(found->GetTransform().Forward(), toPiece) >= 0) return std::nullopt;
    const Vector3 p = camera->WorldToScreenPoint(found->GetTransform().Position());
    if (p.z <= camera->nearClip) return std::nullopt;
    return Vector2(p.x, p.y);
}

}  // namespace tilvo
