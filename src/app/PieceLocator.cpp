/*
 * Finds a piece by name and answers from the main camera's view: LocatePiece projects its centre
 * to the screen, PieceFacing expresses its forward direction in camera axes. Both give nothing
 * without a camera or a match.
 */
#include "app/PieceLocator.h"

#include "engine/render/Camera.h"
#include "engine/scene/Scene.h"

#include <glm/geometric.hpp>

namespace tilvo {

using namespace engine;

namespace {
const GameObject* FindPiece(const Scene& scene, const std::string& name) {
    const GameObject* found = nullptr;
    // The visit goes on after a match, so `!found` keeps the first one; inactive pieces don't
    // count.
    scene.ForEachObject([&](GameObject& o) {
        if (!found && o.Name() == name && o.CompareTag("PIECE") && o.ActiveInHierarchy()) found = &o;
    });
    return found;
}
}  // namespace

std::optional<Vector2> LocatePiece(const Scene& scene, const std::string& name) {
    const Camera* camera = Camera::Main();
    if (!camera) return std::nullopt;
    const GameObject* found = FindPiece(scene, name);
    if (!found) return std::nullopt;
    // A piece on a far side of the board is not on screen even though its centre projects there.
    const Vector3 toPiece = found->GetTransform().Position() - camera->GetTransform().Position();
    // Forward (0,0,1) with toPiece (0,0,-5) gives -5, so the piece is kept; zero is edge-on and
    // rejected.
    if (glm::dot(found->GetTransform().Forward(), toPiece) >= 0) return std::nullopt;
    const Vector3 p = camera->WorldToScreenPoint(found->GetTransform().Position());
    if (p.z <= camera->nearClip) return std::nullopt;
    return Vector2(p.x, p.y);
}

std::optional<Vector3> PieceFacing(const Scene& scene, const std::string& name) {
    const Camera* camera = Camera::Main();
    const GameObject* found = camera ? FindPiece(scene, name) : nullptr;
    if (!found) return std::nullopt;
    const Vector3 out = glm::normalize(found->GetTransform().Forward());  // a piece's forward points out of the board
    const Transform& view = camera->GetTransform();
    // The camera looks along Forward, so the negation gives z = 1 for a piece facing it squarely.
    return Vector3(glm::dot(out, view.Right()), glm::dot(out, view.Up()), -glm::dot(out, view.Forward()));
}

}  // namespace tilvo
