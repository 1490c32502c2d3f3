// One frame's drawing, gathered from the scene without touching the GPU: what every backend
// (GL or null) consumes. Vectors are reused from frame to frame.
#pragma once

#include "engine/render/Mesh.h"
#include "engine/render/Texture.h"
#include "engine/scene/MathTypes.h"
#include "engine/scene/RectTransform.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tilvo::engine {

class TextLabel;

enum class ShaderKind { Standard, Piece };

struct MeshInstance {
    Matrix4 model{1.0f};
    Vector4 params{0, -1, 0, 0};  // pieces: x the blend to the picture, y its layer (-1 none), z the high-contrast pattern
    Vector4 color{1, 1, 1, 1};
};

// Objects sharing a mesh and shader (and, for Standard, a texture) draw in one instanced call.
struct MeshBatch {
    MeshPtr mesh;
    ShaderKind shader = ShaderKind::Standard;
    TexturePtr mainTexture;            // Standard only
    std::vector<TexturePtr> pictures;  // Piece only: the distinct pictures, indexed by params.y
    std::vector<MeshInstance> instances;
    std::vector<std::uint8_t> occluders;  // per instance: 1 when it is an occluder itself (never culled)
};

struct CameraView {
    Matrix4 view{1.0f};
    Matrix4 projection{1.0f};
    Vector3 position{0, 0, 0};
    Rect pixelRect;
    Color background;
    int depth = 0;
};

struct LightInfo {
    Vector3 direction{0.35f, -0.7f, 0.6f};  // travel direction, unit length
    Color color{1, 1, 1, 1};
    Color ambient{0.35f, 0.37f, 0.45f, 1};
};

struct ParticleInstance {
    Vector3 position{0, 0, 0};
    float size = 0.1f;
    Color color;
};

struct UiDraw {
    enum class Kind { Image, Text };
    Kind kind = Kind::Image;
    Rect rect;           // screen pixels, bottom-left origin, after every scale
    Color color;         // alpha already multiplied by the canvas groups above
    TexturePtr texture;  // Image: may be null (plain colour)
    int fillMethod = 0;  // UiImage::FillMethod
    float fillAmount = 1.0f;
    float cornerRadius = 0.0f;  // pixels
    bool preserveAspect = false;
    const TextLabel* label = nullptr;  // Text: valid while the frame is drawn
    float fontPixels = 0.0f;            // Text: size to rasterise at
    float scale = 1.0f;                 // Text: scale applied on top of the rasterised size
    bool clipped = false;               // drawn only inside `clip` (a scroll view's viewport)
    Rect clip;                          // screen pixels, bottom-left origin; nested views intersect
};

struct DrawList {
    std::vector<CameraView> cameras;  // by depth
    LightInfo light;
    std::vector<MeshBatch> batches;
    std::vector<ParticleInstance> particles;
    std::vector<UiDraw> ui;  // in drawing order
    std::size_t culled = 0;  // mesh instances left out: behind an occluder from every camera

    std::size_t InstanceCount() const;
    // A digest of everything this list puts on a screen of that size: views, light, instances,
    // particles, interface quads, the pixels' revisions of every texture and the labels' texts.
    // Two lists with the same digest draw the same frame.
    std::uint64_t Digest(Vector2 screenPixels) const;
};

}  // namespace tilvo::engine
