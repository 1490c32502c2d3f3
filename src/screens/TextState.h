// One animated result label of the game over screen and how to give it back its look: the
// colour it had when the record was made and whether this game equalled the stored best.
#pragma once

#include "engine/scene/MathTypes.h"
#include "engine/ui/TextLabel.h"

namespace tilvo {

class TextState {
public:
    TextState(engine::TextLabel& label, bool isGood) : text(&label), textColor(label.color), good(isGood) {}

    engine::TextLabel* text;
    engine::Color textColor;
    bool good;
};

}  // namespace tilvo
