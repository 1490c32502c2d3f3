// Gathers a DrawList from a scene: one walk over active objects for cameras, the light, mesh
// renderers and particle systems, then each canvas's tree in sorting order for the interface.
// Materials of the piece shader the game names (PieceMaterialKeys) go into piece batches; all
// others draw with the plain lit shader.
// What lies in a scroll view's content is clipped to its viewport; what lies wholly outside is left out.
// Mesh instances whose bounds lie wholly behind an occluder (MeshRenderer::occluder) from every
// camera are left out. After the first frames a build allocates nothing.
#pragma once

#include "engine/gfx/DrawList.h"
#include "engine/gfx/UiLayout.h"
#include "engine/render/PieceMaterialKeys.h"

#include <cstdint>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tilvo::engine {

class Canvas;
class GameObject;
class Scene;

class DrawListBuilder {
public:
    explicit DrawListBuilder(PieceMaterialKeys piece = {}) : _piece(std::move(piece)) {}
    void SetPieceMaterial(PieceMaterialKeys piece) { _piece = std::move(piece); }  // takes effect with the next Build

    const DrawList& Build(const Scene& scene, Vector2 screenPixels);
    const DrawList& Last() const { return _list; }

private:
    // What a component is to the draw list, found once per component type: a walk over a large
    // board asked five dynamic casts of every component every frame.
    enum class Role : std::uint8_t { None, Mesh, Camera, Light, Particles, Canvas };
    Role RoleOf(const class Component& component);
    void Walk(const GameObject& object, const Matrix4& parentWorld);
    void AddMesh(const class MeshRenderer& renderer, const Matrix4& world);
    struct Clip {
        bool active = false;
        Rect rect;  // screen pixels
    };
    void WalkUi(const GameObject& object, const UiSpace& space, float alpha, float canvasFactor, Clip clip);
    MeshBatch& BatchFor(const MeshPtr& mesh, ShaderKind shader, const TexturePtr& main);
    int PictureLayer(MeshBatch& batch, const TexturePtr& picture);
    void CullHidden();

    struct Occluder {
        Matrix4 toLocal{1.0f};  // world to the occluder's mesh space
        Vector3 min{0}, max{0};
    };
    struct Layer {
        std::int64_t build = -1;  // the build that gave it this layer; older ones are stale
        std::size_t batch = 0;
        int layer = 0;
    };

    PieceMaterialKeys _piece;
    DrawList _list;
    std::size_t _lastBatch = 0;  // consecutive objects mostly share a batch
    std::vector<std::pair<int, const Canvas*>> _canvases;
    std::vector<Occluder> _occluders;
    std::vector<std::pair<const std::type_info*, Role>> _roles;
    // Kept across builds (entries go stale instead of being erased), so lookups allocate nothing.
    std::unordered_map<const Texture*, Layer> _pictureLayer;
    std::int64_t _build = 0;
    bool _haveLight = false;
    Vector2 _screen{0, 0};
};

}  // namespace tilvo::engine
