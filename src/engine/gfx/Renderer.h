// The renderer: draws a scene's frame from its objects. Back ends: GL (GlRenderer) and null
// (NullRenderer, for headless runs). Nothing outside gfx sees GL.
#pragma once

#include "engine/core/Image.h"

#include <string>

namespace tilvo::engine {

class Scene;

struct FrameStats {
    int drawCalls = 0;   // draw calls issued for the last frame
    int instances = 0;   // mesh instances drawn
    int culled = 0;      // mesh instances left out, hidden behind an occluder
    int uiElements = 0;  // interface images and labels drawn
    int clippedUi = 0;   // of those, drawn inside a scroll view's viewport
    int textures = 0;    // GPU textures alive after the frame
};

class Renderer {
public:
    virtual ~Renderer() = default;
    // A frame in two steps, so a still screen costs no drawing: Prepare gathers it from the scene
    // and says whether it would show anything the last frame drawn did not (always, when none was
    // drawn since Invalidate); Draw draws what the last Prepare gathered into the current target.
    virtual bool Prepare(const Scene& scene) = 0;
    virtual void Draw() = 0;
    virtual void Invalidate() = 0;  // the target lost what was drawn (exposed, resized): the next Prepare says so
    void Render(const Scene& scene) {  // one frame, changed or not
        Prepare(scene);
        Draw();
    }
    virtual FrameStats LastFrame() const = 0;
    virtual bool ReadPixels(Image& out) = 0;          // the frame just drawn, rows top to bottom; false if none
    virtual std::string Description() const = 0;      // e.g. the GL renderer and version, for the device readout
};

}  // namespace tilvo::engine
