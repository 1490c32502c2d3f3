// The orbit camera's resting distance: as near as the board allows while it still keeps inside
// the safe area, clear of what the in-game display lays over the screen, and no wider than
// `Fill` of the screen. Fitted for the rest view, so the board shows the same size whichever way
// the player has turned it, when a new board appears under the orbit's target and when the
// screen changes size or shape; a pinch moves the camera freely until then. The distance stays
// within the orbit's own limits.
#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/Handle.h"
#include "engine/scene/MathTypes.h"
#include "engine/scene/RectTransform.h"

#include <functional>
#include <optional>
#include <vector>

namespace tilvo {

namespace engine {
class Camera;
}

class GesturePanOrbit;

class OrbitFraming : public engine::Component {
public:
    // Authored with the scene.
    GesturePanOrbit* Orbit = nullptr;     // its orbiter (the camera), target and distance limits
    engine::Camera* View = nullptr;       // the orbiter's camera: field of view and aspect
    engine::Vector3 BoardHalfSize{1, 1, 1};  // world units, the board at its resting scale
    engine::Quaternion RestView{1, 0, 0, 0};  // the orbiter's orientation the fit is made for
    float Fill = 0.9f;     // the widest (and tallest) the board may be, of the safe area
    float Margin = 0.02f;  // kept clear around the safe area's edges and each keep-out, of the shorter side
    // Screen rectangles (pixels, bottom-left origin) the board keeps clear of: the display's bar
    // and buttons. Read at each fit.
    std::function<std::vector<engine::Rect>()> Keepout;

    // One fit's inputs, so it can be worked out without a scene.
    struct Fit {
        float verticalFieldOfView = 60;  // degrees
        engine::Vector2 screen{1280, 720};  // pixels
        engine::Rect safeArea{{0, 0}, {1280, 720}};
        engine::Quaternion view{1, 0, 0, 0};
        engine::Vector3 halfSize{1, 1, 1};
        float fill = 0.9f;
        float margin = 16;  // pixels
        std::vector<engine::Rect> keepout;
        float nearest = 0.5f, farthest = 1000;  // the distances allowed
    };
    // The nearest distance at which the board fits; `farthest` when it fits nowhere.
    static float RestingDistance(const Fit& fit);
    // Where the board's box shows on screen from `distance` in the fit's view (pixels).
    static std::optional<engine::Rect> Silhouette(const Fit& fit, float distance);

    Fit CurrentFit() const;  // the fit for the screen, camera and display as they are now
    float Frame();           // moves the orbiter to the resting distance now; returns it
    // Where the board at rest shows on screen as the camera stands now (pixels); none without a
    // camera or a board.
    std::optional<engine::Rect> BoardOnScreen() const;

protected:
    void LateUpdate() override;

private:
    engine::Handle<engine::GameObject> _board;  // the board under the target when last fitted
    engine::Vector2 _screen{0, 0};
};

}  // namespace tilvo
