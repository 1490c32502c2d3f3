/*
 * Runs the options screen on top of the shared controls and adds the comfort options, which have
 * their own storage. CaptureAndAdjust fills both groups of controls from their saved values, and
 * later toggles change _comfort, apply it and store it. Push picks the captions from inGame, so
 * that flag has to be set before the push.
 */
#include "screens/OptionsScreen.h"

#include "board/PieceHelper.h"
#include "camera/GesturePanOrbit.h"
#include "engine/core/Log.h"
#include "engine/tween/Motion.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/Toggle.h"
#include "persistence/SaveManager.h"

namespace tilvo {

using engine::Log;

void OptionsScreen::CaptureAndAdjust() {
    BaseScreen::CaptureAndAdjust();
    InitSettings(*this);
    InitComfort();
}

// Static and given all it needs, so the options can be applied without an options screen. Each
// setting is written in both states: turning larger text off puts the size factor back to 1.
void OptionsScreen::ApplyComfort(const ComfortSettings& comfort, engine::Scene& scene, GesturePanOrbit* orbit) {
    engine::Motion::SetReduced(comfort.reducedMotion);
    if (orbit) orbit->ReducedMotion = comfort.reducedMotion;
    engine::TextLabel::SetSizeFactor(comfort.largerText ? ComfortSettings::LargerTextFactor : 1.0f);
    PieceHelper::SetHighContrastBacks(comfort.highContrastBacks, scene);
}

void OptionsScreen::SetFullscreen(bool on) {
    // A repeated call with the same state writes no log line and no file.
    if (_comfort.fullscreen == on) return;
    _comfort.fullscreen = on;
    Log::InfoText(std::string("COMFORT Fullscreen: ") + (on ? "True" : "False"));
    _comfort.Save(SaveManager::GetConfigFolder());
}

void OptionsScreen::InitComfort() {
    _comfort = ComfortSettings::Load(SaveManager::GetConfigFolder());
    // Applied before the toggles are looked at, so the saved options take effect even where a
    // toggle is missing.
    ApplyComfort(_comfort, GetScene(), OrbitCamera);
    const std::pair<engine::Toggle*, bool ComfortSettings::*> toggles[] = {
        {ReducedMotionToggle, &ComfortSettings::reducedMotion},
        {LargerTextToggle, &ComfortSettings::largerText},
        {HighContrastToggle, &ComfortSettings::highContrastBacks}};
    // The listeners hold a handle instead of this, because a toggle may still fire after the
    // screen is gone.
    const auto self = GetHandleAs<OptionsScreen>();
    for (const auto& [toggle, flag] : toggles) {
        if (!toggle) continue;
        toggle->SetIsOnWithoutNotify(_comfort.*flag);
        toggle->onValueChanged.AddListener([self, flag = flag](bool on) {
            OptionsScreen* screen = self.Get();
            if (!screen) return;
            screen->_comfort.*flag = on;
            Log::InfoText(std::string("COMFORT ") + (flag == &ComfortSettings::reducedMotion ? "Reduced motion" : flag == &ComfortSettings::largerText ? "Larger text" : "High-contrast backs") +
                          ": " + (on ? "True" : "False"));
            ApplyComfort(screen->_comfort, screen->GetScene(), screen->OrbitCamera);
            // Passes on a change to one flag only, so the other stored options are left as they
            // are.
            ComfortSettings::Update(SaveManager::GetConfigFolder(), [flag, on](ComfortSettings& stored) { stored.*flag = on; });
        });
    }
}

void OptionsScreen::Push() {
    if (inGame) {
        AdjustForIngameOptions();
    } else {
        AdjustForOutofgameOptions();
    }
    BaseScreen::Push();
}

}  // namespace tilvo
