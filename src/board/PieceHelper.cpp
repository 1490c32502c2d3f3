/*
 * Drives one piece's material from its state: the back's colour and pattern through ApplyBackLook,
 * the blend to the picture through Update. Highlight, contrast setting and mismatch tint are
 * stored first and the look is then worked out anew from all of them, so they can change in any
 * order without overwriting one another. Update writes the blend every frame, so a Transition
 * value set elsewhere lasts only until then.
 */
#include "board/PieceHelper.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/scene/GameObject.h"
#include "engine/tween/Tweens.h"
#include "model/GameMaster.h"

#include <glm/common.hpp>

namespace tilvo {

using engine::Log;

const std::string& PieceHelper::GetName() const { return GetGameObject().Name(); }

void PieceHelper::Awake() {
    // Taken when the piece is created: the board deals pictures before the first frame.
    _renderer = GetGameObject().GetComponent<engine::MeshRenderer>();
    // Must be read before ApplyBackLook writes the same property, or the board's own colour would
    // be lost.
    if (auto* material = Material()) _boardBack = material->GetColor("Color", _boardBack);
    ApplyBackLook();
}

void PieceHelper::ApplyBackLook() {
    auto* material = Material();
    if (!material) return;
    // The highlight wins over the high-contrast back, and that over the board's colour.
    engine::Color color = _highlight.value_or(_highContrast ? HighContrastBack : _boardBack);
    if (_tint > 0) {
        // Linear mix: at tint 0.5 a red of 1.0 becomes 0.96, halfway to 0.92. Alpha keeps the
        // back's value.
        const auto mix = [t = _tint](float a, float b) { return a + (b - a) * t; };
        color = {mix(color.r, MismatchColor.r), mix(color.g, MismatchColor.g), mix(color.b, MismatchColor.b), color.a};
    }
    material->SetColor("Color", color);
    material->SetFloat(Pattern, _highContrast ? 1.0f : 0.0f);
}

void PieceHelper::SetHighlight(std::optional<engine::Color> color) {
    _highlight = color;
    ApplyBackLook();
}

void PieceHelper::SetHighContrastBacks(bool on, engine::Scene& scene) {
    _highContrast = on;
    for (PieceHelper* piece : scene.FindObjectsOfType<PieceHelper>(true)) piece->ApplyBackLook();
}

engine::Material* PieceHelper::Material() {
    if (!_renderer) _renderer = GetGameObject().GetComponent<engine::MeshRenderer>();
    return _renderer ? &_renderer->GetMaterial() : nullptr;
}

void PieceHelper::SetPictureTexture(engine::TexturePtr tex, int index) {
    _pictureTexture = tex;
    _pictureIndex = index;
    if (auto* material = Material()) material->SetTexture(DestinationTexture, std::move(tex));
}

void PieceHelper::DoOpen() {
    Log::InfoText("Opening Piece: " + GetName());
    if (auto* material = Material()) material->SetFloat(Transition, 1.0f);
    _open = true;
    _opening = true;
    timeElapsed = 0;
}

void PieceHelper::DoClose() {
    Log::Info("Closing Piece");
    if (auto* material = Material()) material->SetFloat(Transition, 0.0f);
    _open = false;
}

void PieceHelper::ShowMismatch(float after, float duration) {
    // A shake still running would be the next one's start: it ends where the piece rests first.
    if (_mismatch && _mismatch->IsActive()) _mismatch->Complete();
    engine::Transform& transform = GetTransform();
    // Turns the piece's local right into its parent's axes. The absolute value keeps each strength
    // positive, so a piece whose right is (-1, 0, 0) still shakes by 0.14 in x.
    const engine::Vector3 across = glm::abs(transform.localRotation * engine::VectorRight) * MismatchShake;
    _mismatch = engine::Tweens::ShakePosition(transform, duration, across, 20, 0, true);
    _mismatch->SetDelay(after);
    if (_mismatchTint && _mismatchTint->IsActive()) _mismatchTint->Complete();
    // The tween may outlive the piece, so it holds a handle and does nothing once that gives null.
    const auto self = GetHandleAs<PieceHelper>();
    _mismatchTint = engine::Tweens::Value(1.0f, 0.0f, duration, [self](float tint) {
        if (PieceHelper* piece = self.Get()) {
            piece->_tint = tint;
            piece->ApplyBackLook();
        }
    });
    _mismatchTint->SetDelay(after).SetEase(engine::Ease::InQuad).SetTarget(GetGameObject().GetHandle());
}

float PieceHelper::TransitionValue() const {
    const auto* material = _renderer ? _renderer->DrawnMaterial() : nullptr;
    return material ? material->GetFloat(Transition) : 0.0f;
}

void PieceHelper::Update() {
    float value = _open ? 1.0f : 0.0f;
    if (_opening) {
        // A duration of 0 fails this test, so the division is never by zero. With 0.5 seconds,
        // 0.125 elapsed shows 0.25.
        if (timeElapsed < GameSettings::Current().picture_reveal_duration) {
            value = glm::mix(0.0f, 1.0f, timeElapsed / GameSettings::Current().picture_reveal_duration);
            timeElapsed += engine::Time::DeltaTime();
        } else {
            _opening = false;
        }
    }
    if (auto* material = Material()) material->SetFloat(Transition, value);
}

}  // namespace tilvo
