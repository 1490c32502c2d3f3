/*
 * Builds boxes and quads out of separate four-vertex faces and measures their bounds. Both
 * builders finish by computing the bounds; code that changes Vertices afterwards must call
 * RecalculateBounds again.
 */
#include "engine/render/Mesh.h"

namespace tilvo::engine {

void Mesh::RecalculateBounds() {
    // Without vertices there is no front() to start from, so the bounds collapse to the origin.
    if (Vertices.empty()) {
        BoundsMin = BoundsMax = Vector3(0);
        return;
    }
    BoundsMin = BoundsMax = Vertices.front().Position;
    for (const auto& v : Vertices) {
        BoundsMin = glm::min(BoundsMin, v.Position);
        BoundsMax = glm::max(BoundsMax, v.Position);
    }
}

namespace {
// `right` and `up` are half extents from the centre. Faces share no vertices, so each keeps its
// own normal and uv corners.
void AddFace(Mesh& mesh, const Vector3& center, const Vector3& right, const Vector3& up, const Vector3& normal) {
    const auto base = static_cast<std::uint32_t>(mesh.Vertices.size());
    mesh.Vertices.push_back({center - right - up, normal, {0, 0}});
    mesh.Vertices.push_back({center + right - up, normal, {1, 0}});
    mesh.Vertices.push_back({center + right + up, normal, {1, 1}});
    mesh.Vertices.push_back({center - right + up, normal, {0, 1}});
    // Offset by the vertices already present: a second face has base 4 and adds 4, 6, 5, 4, 7, 6.
    for (const std::uint32_t i : {0u, 2u, 1u, 0u, 3u, 2u}) mesh.Indices.push_back(base + i);
}
}  // namespace

std::shared_ptr<Mesh> Mesh::Box(const Vector3& size, float bevel) {
    auto mesh = std::make_shared<Mesh>();
    mesh->Name = "Box";
    const Vector3 h = size * 0.5f;
    // Front-facing (clockwise seen from outside in the left-handed convention) faces.
    AddFace(*mesh, {0, 0, -h.z}, {h.x, 0, 0}, {0, h.y, 0}, {0, 0, -1});
    // `right` is negated because seen from +z the viewer's right is -x; otherwise the winding
    // would turn the face inwards.
    AddFace(*mesh, {0, 0, h.z}, {-h.x, 0, 0}, {0, h.y, 0}, {0, 0, 1});
    AddFace(*mesh, {h.x, 0, 0}, {0, 0, h.z}, {0, h.y, 0}, {1, 0, 0});
    AddFace(*mesh, {-h.x, 0, 0}, {0, 0, -h.z}, {0, h.y, 0}, {-1, 0, 0});
    AddFace(*mesh, {0, h.y, 0}, {h.x, 0, 0}, {0, 0, h.z}, {0, 1, 0});
    AddFace(*mesh, {0, -h.y, 0}, {h.x, 0, 0}, {0, 0, -h.z}, {0, -1, 0});
    (void)bevel;  // the bevel is drawn by the piece shader from the uv coordinates
    mesh->RecalculateBounds();
    return mesh;
}

std::shared_ptr<Mesh> Mesh::Quad(const Vector2& size) {
    auto mesh = std::make_shared<Mesh>();
    mesh->Name = "Quad";
    // A size of 2 by 4 spans -1..1 and -2..2, with zero depth in the bounds.
    AddFace(*mesh, {0, 0, 0}, {size.x * 0.5f, 0, 0}, {0, size.y * 0.5f, 0}, {0, 0, -1});
    mesh->RecalculateBounds();
    return mesh;
}

}  // namespace tilvo::engine
