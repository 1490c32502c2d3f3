// A button's feel: the press sound and a short squeeze when it is pressed, and, on request, a
// wobble that keeps going to draw the eye to it. Press and Highlight are wired to the button's
// events by the scene's composition.
#pragma once

#include "engine/scene/Component.h"
#include "engine/tween/Tween.h"

#include <string>

namespace tilvo {

namespace engine {
class Button;
}

class ButtonFx : public engine::Component {
public:
    engine::Button* button = nullptr;       // when not set, the button on the same object
    std::string pressSound = "ButtonPress";  // a sound group of the audio set-up
    float highlightStrength = 1;  // of the wobble's scale kicks; a button with close neighbours is given less

    void Press();      // the sound once at full volume; scale to 0.8 over 0.1 s and back to 1 over 0.1 s
    void Highlight();  // a scale shake of 1 s, repeated until StopHighlight or the button's tweens are killed
    void StopHighlight();  // ends the wobble and puts the button back at scale 1; nothing here calls it

protected:
    void Awake() override;

private:
    engine::Button* Target();

    engine::TweenPtr _highlight;
};

}  // namespace tilvo
