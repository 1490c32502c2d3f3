// Base of every full-screen menu: its interface root (with the CanvasGroup that switches its
// interactivity) and the panel that slides in to anchored y 0 and back out to where it was
// authored. Pictures by URL load into image widgets through the URL cache.
#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/RectTransform.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Button.h"
#include "engine/ui/UiImage.h"

#include <optional>
#include <string>

namespace tilvo {

class UrlCache;

class BaseScreen : public engine::Component {
public:
    // Authored with the scene.
    engine::GameObject* UIScreen = nullptr;
    engine::RectTransform* UIPanel = nullptr;
    float SlideDuration = 0.5f;
    // Keys and pads (FocusNavigator): where the focus starts, and what Escape or pad B presses
    // (null: back does nothing on this screen).
    engine::Button* MainAction = nullptr;
    engine::Button* BackAction = nullptr;

    float originalY = 0.0f;      // the panel's authored (off-screen) anchored y
    UrlCache* urlCache = nullptr;

    // The screen's class name, for the screen manager's log lines and for finding the screens
    // on its object.
    virtual std::string ClassName() const { return "BaseScreen"; }

    virtual void CaptureAndAdjust();
    virtual void PrePush() {}
    virtual void PostPush() {}
    virtual void PrePop() {}
    virtual void Push();  // show with the slide; called only by ScreenManager
    virtual void Pop();   // hide with the slide; called only by ScreenManager
    // Told before each push whether a game is on (the options screen doubles as the pause
    // menu); other screens ignore it.
    virtual void SetInGame(bool /*ingame*/) {}

    void SetInteractable(bool interactable);
    // Loads the picture at `pictureDataUrl` into `picture` when it arrives; false only for no URL.
    bool RetrievePictureData(engine::UiImage* picture, const std::optional<std::string>& pictureDataUrl);

protected:
    void Awake() override;  // finds the URL cache, then CaptureAndAdjust: hidden before any push
    void StopSlide();       // ends the running slide without its completion; for overrides of Push/Pop

private:
    engine::TweenPtr _slide;  // the panel's slide in or out, while it runs
};

}  // namespace tilvo
