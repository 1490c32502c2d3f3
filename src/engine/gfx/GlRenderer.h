// The OpenGL back end (3.3 core or ES 3.0). Needs a current context; draws the cameras' views
// of the meshes (instanced per mesh and shader), particles, then the interface on top, its texts
// and plain panels from one atlas texture so that they batch into one call.
#pragma once

#include "engine/gfx/DrawListBuilder.h"
#include "engine/gfx/Renderer.h"
#include "engine/gfx/TextRasterizer.h"

#include <memory>
#include <string>

namespace tilvo::engine {

struct GlRendererOptions {
    bool gles = false;  // the context is OpenGL ES 3.0
    FontSettings fonts;
    PieceMaterialKeys pieceMaterial;  // the game's piece material; none: nothing draws as a piece
};

class GlRenderer : public Renderer {
public:
    // Compiles the shaders; null with `error` set when the context cannot run them.
    static std::unique_ptr<GlRenderer> Create(const GlRendererOptions& options, std::string& error);
    ~GlRenderer() override;

    bool Prepare(const Scene& scene) override;
    void Draw() override;
    void Invalidate() override;
    FrameStats LastFrame() const override;
    bool ReadPixels(Image& out) override;
    std::string Description() const override;

    DrawListBuilder& Builder();
    TextRasterizer& Text();

    struct Impl;
    explicit GlRenderer(std::unique_ptr<Impl> impl);

private:
    std::unique_ptr<Impl> _impl;
};

}  // namespace tilvo::engine
