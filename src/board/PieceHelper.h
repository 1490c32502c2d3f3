// A piece of the board: its picture and whether it is turned up. Turning up blends the
// material from the face-down look to the picture; turning down is immediate.
#pragma once

#include "engine/render/MeshRenderer.h"
#include "engine/render/PieceMaterialKeys.h"
#include "engine/render/Texture.h"
#include "engine/scene/Component.h"
#include "engine/scene/Scene.h"
#include "engine/tween/Tween.h"

#include <cstdint>
#include <optional>
#include <string>

namespace tilvo {

class PieceHelper : public engine::Component {
public:
    // The piece material: its shader name and the properties this component animates.
    static constexpr const char* Shader = "Piece";
    static constexpr const char* DestinationTexture = "Destination_Tex";
    static constexpr const char* Transition = "Transition";
    static constexpr const char* Pattern = "Pattern";
    static engine::PieceMaterialKeys MaterialKeys() { return {Shader, Transition, DestinationTexture, Pattern}; }  // for the renderer

    // High-contrast backs: face down, every piece is bright yellow with bold dark stripes, far
    // from the dark board and background; off, each shows the colour its board gave it.
    static constexpr engine::Color HighContrastBack{1.0f, 0.84f, 0.0f, 1.0f};
    static bool HighContrastBacks() { return _highContrast; }
    static void SetHighContrastBacks(bool on, engine::Scene& scene);  // also restyles the pieces already out
    void ApplyBackLook();
    // The keyboard's highlight: the back shows `color` instead of its own; none gives it back.
    void SetHighlight(std::optional<engine::Color> color);

    const std::string& GetName() const;
    bool IsOpen() const { return _open; }
    bool IsClosed() const { return !_open; }
    int GetPictureIndex() const { return _pictureIndex; }
    const engine::TexturePtr& GetPictureTexture() const { return _pictureTexture; }

    void SetPictureTexture(engine::TexturePtr tex, int index);
    void DoOpen();
    void DoClose();
    // A pair that did not match: `after` seconds on (once the piece is up), a shake from side to
    // side along its face for `duration`, ending exactly where it rests, while its rim flushes
    // red and fades back.
    void ShowMismatch(float after, float duration);
    static constexpr float MismatchShake = 0.14f;  // board units, about a seventh of a 4x4 piece
    static constexpr engine::Color MismatchColor{0.92f, 0.22f, 0.26f, 1.0f};
    float MismatchTint() const { return _tint; }  // 0: none, 1: the rim all red

    float TransitionValue() const;  // what the material shows now

protected:
    void Awake() override;
    void Update() override;

private:
    engine::Material* Material();

    engine::TexturePtr _pictureTexture;
    std::int32_t _pictureIndex = 0;
    bool _open = false;
    engine::MeshRenderer* _renderer = nullptr;
    bool _opening = false;
    engine::Color _boardBack{1, 1, 1, 1};  // the colour the board gave this piece
    static inline bool _highContrast = false;
    float timeElapsed = 0;
    std::optional<engine::Color> _highlight;
    float _tint = 0;
    engine::TweenPtr _mismatch;
    engine::TweenPtr _mismatchTint;
};

}  // namespace tilvo
