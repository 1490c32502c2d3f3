// Keeps taps and drags on the interface away from the board's gestures. It runs (Began) while a
// touch that went down on an interface element is held and in the frame it is lifted, and for
// a frame of wheel or trackpad pinch over the interface. The gesture system's exclusion does the
// rest: every recogniser not paired with it (AllowSimultaneousExecution) fails instead of
// beginning or ending meanwhile, and its beginning fails those already waiting with touches.
// "On an interface element": the topmost event-system hit comes from an interface raycaster.
// Register it before the recognisers it guards (EngineRuntime does) so wheel frames are caught.
#pragma once

#include "engine/gestures/GestureRecognizer.h"

#include <unordered_set>

namespace tilvo::engine {

class InterfaceTouchGuard : public GestureRecognizer {
public:
    InterfaceTouchGuard();  // tracks up to ten touches

    static bool IsOverInterface(Vector2 screenPosition);  // topmost hit of EventSystem::Current()

protected:
    void ProcessUpdate(const Frame& frame) override;
    void OnReset() override;

private:
    std::unordered_set<int> _captured;  // fingers that went down on the interface
};

}  // namespace tilvo::engine
