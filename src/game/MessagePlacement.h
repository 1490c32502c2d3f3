// Where the pop-up message goes: into the widest empty band around the board (below or above
// it held upright, beside it held sideways), clear of the in-game bar and buttons, so it never
// hides the pieces being remembered. The band is picked for the message's text at the peak of
// its zoom; where no band holds it at its authored size, the text is set smaller to fit the
// roomiest one. Placed afresh each time a message is shown.
#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/MathTypes.h"
#include "engine/scene/RectTransform.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tilvo {

class MessagePlacement : public engine::Component {
public:
    // Authored with the scene.
    std::function<std::optional<engine::Rect>()> Board;  // where the board shows (pixels)
    std::function<std::vector<engine::Rect>()> Keepout;  // the display's bar and buttons (pixels)
    float PeakScale = 1.5f;   // the zoom's largest scale
    float Margin = 0.02f;     // kept clear of the board, the display and the edges, of the shorter side
    float SmallestShare = 0.6f;  // of the authored text size, the least it is set to

    // The band of one placement, in pixels; `fontScale` below 1 where the text had to be set smaller.
    struct Band {
        engine::Rect rect;
        float fontScale = 1;
    };
    // The band for a text of `textSize` pixels at its peak, among the empty ones around `board`
    // inside `safeArea` and below every keep-out rectangle.
    static Band Choose(engine::Rect board, engine::Rect safeArea, const std::vector<engine::Rect>& keepout, engine::Vector2 textSize,
                       float margin, float smallestShare);
    // A text's size in pixels at `pixels` a letter, as its widest line and its lines make it.
    static engine::Vector2 Estimate(const std::string& text, float pixels);

    void Place();  // fits the label on this object for the text it has now

private:
    float _authoredSize = 0;  // the label's font size as laid out, taken at the first placement
};

}  // namespace tilvo
