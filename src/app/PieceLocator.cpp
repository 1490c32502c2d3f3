#include "app/PieceLocator.h"

#include "engine/render/Camera.h"
#include "engine/scene/Scene.h"

#include <glm/geometric.hpp>

namespace tilvo {

using namespace engine;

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
    if (glm::dot(found->GetTransform().Forward(), toPiece) >= 0) return std::nullopt;
    const Vector3 p = camera->WorldToScreenPoint(found->GetTransform().Position());
    if (p.z <= camera->nearClip) return std::nullopt;
    return Vector2(p.x, p.y);
}

}  // namespace tilvo
