/*
 * Plays the press sound and animates the button's scale with tweens. Target looks the button up on
 * demand, so the effects do not depend on Awake having found it. Highlight keeps its endless tween
 * in _highlight, where StopHighlight finds it.
 */
#include "ui/ButtonFx.h"

#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"
#include "engine/core/Services.h"
#include "engine/scene/GameObject.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Button.h"

namespace tilvo {

using engine::Log;
using engine::Tweens::Scale;

void ButtonFx::Awake() { Target(); }

engine::Button* ButtonFx::Target() {
    // A failed lookup is not remembered; the next call tries again.
    if (!button) button = GetGameObject().GetComponent<engine::Button>();
    return button;
}

void ButtonFx::Press() {
    // Played before the button is looked up, so the sound does not need one.
    if (auto* audio = engine::Services::Get<engine::AudioSystem>()) audio->PlaySoundGroup(pressSound, 1.0f);
    engine::Button* target = Target();
    if (!target) return;
    // The way back starts from wherever the squeeze ended, so a second press mid-squeeze still
    // leaves the button at 1 once the last tween is through.
    const auto back = target->GetHandleAs<engine::Button>();
    Scale(target->GetTransform(), 0.8f, 0.1f)->OnComplete([back] {
        if (engine::Button* b = back.Get()) Scale(b->GetTransform(), 1.0f, 0.1f);
    });
}

void ButtonFx::Highlight() {
    engine::Button* target = Target();
    if (!target) return;
    Log::InfoText("Highting button " + target->GetGameObject().Name() + " ...");
    _highlight = engine::Tweens::ShakeScale(target->GetTransform(), 1.0f, highlightStrength, 10, 90, true);
    _highlight->SetLoops(-1);
}

void ButtonFx::StopHighlight() {
    if (!_highlight) return;
    _highlight->Kill();
    _highlight.reset();
    // A killed shake leaves the scale wherever it was, so it is reset here.
    if (engine::Button* target = Target()) target->GetTransform().localScale = {1, 1, 1};
}

}  // namespace tilvo
