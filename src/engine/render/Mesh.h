// Geometry on the CPU side, shared by renderers; the renderer uploads it once.
#pragma once

#include "engine/scene/MathTypes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tilvo::engine {

struct Vertex {
    Vector3 Position;
    Vector3 Normal;
    Vector2 Uv;
};

class Mesh {
public:
    std::string Name;
    std::vector<Vertex> Vertices;
    std::vector<std::uint32_t> Indices;
    Vector3 BoundsMin{0}, BoundsMax{0};

    void RecalculateBounds();
    // A box centred on the origin; each face carries the full 0..1 uv range. `bevel` > 0 rounds
    // the edges of the +z face (the face a piece shows) into a chamfer of that width.
    static std::shared_ptr<Mesh> Box(const Vector3& size, float bevel = 0.0f);
    static std::shared_ptr<Mesh> Quad(const Vector2& size);  // in the xy plane, facing -z

    mutable std::uint32_t GpuHandle = 0;
};

using MeshPtr = std::shared_ptr<Mesh>;

}  // namespace tilvo::engine
