// The headless back end: builds the frame's draw list as the GL back end would and counts the
// calls it would make, without a GPU. Tests and headless runs use it.
#pragma once

#include "engine/gfx/DrawListBuilder.h"
#include "engine/gfx/Renderer.h"

namespace tilvo::engine {

class NullRenderer : public Renderer {
public:
    explicit NullRenderer(PieceMaterialKeys pieceMaterial = {}) : _builder(std::move(pieceMaterial)) {}
    bool Prepare(const Scene& scene) override;
    void Draw() override;
    void Invalidate() override { _stale = true; }
    FrameStats LastFrame() const override { return _stats; }
    int FramesDrawn() const { return _framesDrawn; }
    bool ReadPixels(Image&) override { return false; }
    std::string Description() const override { return "null renderer"; }
    const DrawList& LastList() const { return _builder.Last(); }
    DrawListBuilder& Builder() { return _builder; }

private:
    DrawListBuilder _builder;
    FrameStats _stats;
    std::uint64_t _prepared = 0, _drawnDigest = 0;
    bool _drawn = false, _stale = false;
    int _framesDrawn = 0;
};

}  // namespace tilvo::engine
