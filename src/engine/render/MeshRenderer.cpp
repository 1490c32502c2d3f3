/*
 * Chooses between a shared material and a private copy made on demand.
 */
#include "engine/render/MeshRenderer.h"

namespace tilvo::engine {

void MeshRenderer::SetSharedMaterial(MaterialPtr material) {
    _shared = std::move(material);
    // Discards the old copy with its property changes; references from GetMaterial end here.
    _instance.reset();
}

Material& MeshRenderer::GetMaterial() {
    if (!_instance) _instance = _shared ? _shared->Clone() : std::make_unique<Material>();
    return *_instance;
}

const Material* MeshRenderer::DrawnMaterial() const { return _instance ? _instance.get() : _shared.get(); }

}  // namespace tilvo::engine
