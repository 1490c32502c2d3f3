// A piece of the board: its picture and whether it is turned up. Turning up blends the
// material from the face-down look to the picture; turning down is immediate.
#pragma once

#include "engine/render/MeshRenderer.h"
#include "engine/render/PieceMaterialKeys.h"
#include "engine/render/Texture.h"
#include "engine/scene/Component.h"

#include <cstdint>
#include <string>

namespace tilvo {

class PieceHelper : public engine::Component {
public:
    // The piece material: its shader name and the properties this component animates.
    static constexpr const char* Shader = "Piece";
    static constexpr const char* DestinationTexture = "Destination_Tex";
    static constexpr const char* Transition = "Transition";
    static engine::PieceMaterialKeys MaterialKeys() { return {Shader, Transition, DestinationTexture}; }  // for the renderer

    const std::string& GetName() const;
    bool IsOpen() const { return _open; }
    bool IsClosed() const { return !_open; }
    int GetPictureIndex() const { return _pictureIndex; }
    const engine::TexturePtr& GetPictureTexture() const { return _pictureTexture; }

    void SetPictureTexture(engine::TexturePtr tex, int index);
    void DoOpen();
    void DoClose();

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
    float timeElapsed = 0;
};

}  // namespace tilvo
