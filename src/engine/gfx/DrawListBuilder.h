// Gathers a DrawList from a scene: one walk over active objects for cameras, the light, mesh
// renderers and particle systems, then each canvas's tree in sorting order for the interface.
// Materials of the piece shader the game names (PieceMaterialKeys) go into piece batches; all
// others draw with the plain lit shader.
// What lies in a scroll view's content is clipped to its viewport; what lies wholly outside is left out.
// Mesh instances whose bounds lie wholly behind an occluder (MeshRenderer::occluder) from every
// camera are left out. After the first frames a build allocates nothing. What a mesh renderer's
// material gives the list is kept from build to build: a piece whose material did not change
// is not read again by name, and a board at rest in a still view is not culled again.
#pragma once

#include "engine/gfx/DrawList.h"
#include "engine/gfx/UiLayout.h"
#include "engine/render/PieceMaterialKeys.h"

#include <cstdint>
#include <optional>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tilvo::engine {

class Canvas;
class GameObject;
class MeshRenderer;
class Scene;
class Transform;

class DrawListBuilder {
public:
    explicit DrawListBuilder(PieceMaterialKeys piece = {}) : _piece(std::move(piece)) {}
    void SetPieceMaterial(PieceMaterialKeys piece) {  // takes effect with the next Build
        _piece = std::move(piece);
        _meshes.clear();
    }

    const DrawList& Build(const Scene& scene, Vector2 screenPixels);
    const DrawList& Last() const { return _list; }

private:
    // What a component is to the draw list, found once per component type: a walk over a large
    // board asked five dynamic casts of every component every frame.
    enum class Role : std::uint8_t { None, Mesh, Camera, Light, Particles, Canvas };
    Role RoleOf(const class Component& component);
    void Walk(const GameObject& object, const Matrix4& parentWorld);
    // `world` is the object's, computed here when no one needed it before.
    void AddMesh(const class MeshRenderer& renderer, const Transform& transform, const Matrix4& parentWorld, std::optional<Matrix4>& world);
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
    // What a mesh renderer's material gave a build, and which state of it: the renderers in the
    // order the walk meets them, which holds from frame to frame (a change there derives anew).
    struct KeptMesh {
        std::uint64_t materialRevision = 0;  // 0: none derived yet (no material has it)
        bool piece = false;
        Vector4 color{1, 1, 1, 1}, params{0, -1, 0, 0};  // params.y, the picture's layer, is the build's own
        TexturePtr main, picture;
    };
    PieceMaterialKeys _piece;
    DrawList _list;
    std::size_t _lastBatch = 0;  // consecutive objects mostly share a batch
    std::vector<std::pair<int, const Canvas*>> _canvases;
    std::vector<Occluder> _occluders;
    std::vector<std::pair<const std::type_info*, Role>> _roles;
    // Kept across builds (entries go stale instead of being erased), so lookups allocate nothing.
    std::unordered_map<const Texture*, Layer> _pictureLayer;
    // A batch's instances as the walk gave them and as culling left them: while the cameras and
    // the occluders stay, a batch that did not change is culled as before, without the tests.
    struct KeptCull {
        Vector3 lo{0, 0, 0}, hi{0, 0, 0};  // the mesh's bounds
        std::vector<MeshInstance> walked, visible;
        std::vector<std::uint8_t> walkedOccluders, visibleOccluders;
        std::size_t culled = 0;
    };
    std::vector<KeptMesh> _meshes;
    std::vector<KeptCull> _culls;  // by batch
    std::vector<Vector3> _cullEyes;        // the cameras' places the kept culls were made from
    std::vector<Occluder> _cullOccluders;  // and the occluders
    std::size_t _meshesSeen = 0;  // renderers this build met so far: the next one's slot

    std::int64_t _build = 0;
    bool _haveLight = false;
    Vector2 _screen{0, 0};
};

}  // namespace tilvo::engine
