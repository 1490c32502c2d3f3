/*
 * Tells changed frames from still ones by comparing draw list digests, and works out the frame's
 * counts from the list the last Prepare built.
 */
#include "engine/gfx/NullRenderer.h"

#include "engine/core/Screen.h"

namespace tilvo::engine {

bool NullRenderer::Prepare(const Scene& scene) {
    const Vector2 screen{static_cast<float>(Screen::Width()), static_cast<float>(Screen::Height())};
    _prepared = _builder.Build(scene, screen).Digest(screen);
    return !_drawn || _stale || _prepared != _drawnDigest;
}

void NullRenderer::Draw() {
    const DrawList& list = _builder.Last();
    _drawn = true;
    _stale = false;
    // Only drawing moves this digest, so Prepare keeps reporting a change until it is drawn.
    _drawnDigest = _prepared;
    ++_framesDrawn;
    _stats = {};
    const int views = static_cast<int>(list.cameras.size());
    // Two cameras, three batches, some particles and five interface draws give 2 * (3 + 1) + 5 =
    // 13.
    _stats.drawCalls = views * (static_cast<int>(list.batches.size()) + (list.particles.empty() ? 0 : 1)) + static_cast<int>(list.ui.size());
    _stats.instances = views * static_cast<int>(list.InstanceCount());
    _stats.culled = static_cast<int>(list.culled);
    _stats.uiElements = static_cast<int>(list.ui.size());
    for (const UiDraw& d : list.ui) _stats.clippedUi += d.clipped ? 1 : 0;
}

}  // namespace tilvo::engine
