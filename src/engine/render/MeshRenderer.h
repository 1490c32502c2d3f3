// Draws a mesh with a material at its object's transform. `GetMaterial()` hands out the
// object's own instance (cloned from the shared material on first use).
#pragma once

#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/scene/Component.h"

#include <memory>

namespace tilvo::engine {

class MeshRenderer : public Component {
public:
    MeshPtr mesh;
    bool visible = true;
    // The mesh is an opaque box filling its bounds: objects wholly behind it from every camera
    // are not drawn (the board's core hides the far faces' pieces).
    bool occluder = false;

    void SetSharedMaterial(MaterialPtr material);
    const MaterialPtr& SharedMaterial() const { return _shared; }
    Material& GetMaterial();                      // the per-object instance
    const Material* DrawnMaterial() const;         // the instance if made, else the shared one

private:
    MaterialPtr _shared;
    std::unique_ptr<Material> _instance;
};

}  // namespace tilvo::engine
