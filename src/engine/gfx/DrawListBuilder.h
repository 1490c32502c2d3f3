// Gathers a DrawList from a scene: one walk over active objects for cameras, the light, mesh
// renderers and particle systems, then each canvas's tree in sorting order for the interface.
// Materials of the piece shader the game names (PieceMaterialKeys) go into piece batches; all
// others draw with the plain lit shader.
// What lies in a scroll view's content is clipped to its viewport; what lies wholly outside is left out.
#pragma once

#include "engine/gfx/DrawList.h"
#include "engine/gfx/UiLayout.h"
#include "engine/render/PieceMaterialKeys.h"

#include <unordered_map>
#include <utility>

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
    void Walk(const GameObject& object, const Matrix4& parentWorld);
    void AddMesh(const class MeshRenderer& renderer, const Matrix4& world);
    struct Clip {
        bool active = false;
        Rect rect;  // screen pixels
    };
    void WalkUi(const GameObject& object, const UiSpace& space, float alpha, float canvasFactor, Clip clip);

    PieceMaterialKeys _piece;
    DrawList _list;
    std::unordered_map<std::size_t, std::size_t> _batchIndex;  // batch key hash → index (rebuilt each frame)
    std::vector<std::pair<int, const Canvas*>> _canvases;
    std::unordered_map<const Texture*, int> _pictureLayer;  // per frame, piece batches only
    bool _haveLight = false;
    Vector2 _screen{0, 0};
};

}  // namespace tilvo::engine
