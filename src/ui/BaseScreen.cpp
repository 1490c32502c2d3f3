/*
 * Shows and hides a menu by switching its root object and tweening its panel's anchored y. Awake
 * records the panel's resting place and hides the root, so it has to run before the first Push or
 * Pop. Those two share one tween, _slide, and each ends the other's before starting its own.
 * Picture loading stands apart: a request goes to the URL cache, and its callback fills the
 * widget.
 */
#include "ui/BaseScreen.h"

#include "engine/core/Credentials.h"
#include "engine/core/Log.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/CanvasGroup.h"
#include "assets/UrlCache.h"

namespace tilvo {

using engine::Log;

void BaseScreen::Awake() {
    urlCache = GetScene().FindObjectOfType<UrlCache>(true);
    CaptureAndAdjust();
}

void BaseScreen::CaptureAndAdjust() {
    // Pop slides back to this value, so it must be read before any slide has moved the panel.
    if (UIPanel) originalY = UIPanel->anchoredPosition.y;
    if (!UIScreen) return;
    UIScreen->SetActive(false);
    // Screens may be authored side by side; at run time they all sit at the centre.
    UIScreen->GetTransform().localPosition.x = 0;
    if (auto* rect = UIScreen->GetComponent<engine::RectTransform>()) rect->anchoredPosition.x = 0;
}

void BaseScreen::StopSlide() {
    // The last push or pop wins: a slide-out still running would hide a screen pushed again.
    if (_slide) _slide->Kill();
    _slide.reset();
}

void BaseScreen::Push() {
    StopSlide();
    PrePush();
    if (UIScreen) UIScreen->SetActive(true);
    if (UIPanel) {
        _slide = engine::Tweens::AnchorPosY(*UIPanel, 0.0f, SlideDuration);
        _slide->SetEase(engine::Ease::OutQuad);
    }
    // Runs as soon as the slide has started, not when the panel has arrived.
    PostPush();
}

void BaseScreen::Pop() {
    StopSlide();
    // The slide may outlive this screen, so its completion goes through a handle and does nothing
    // once the screen is gone.
    const auto self = GetHandleAs<BaseScreen>();
    auto hidden = [self] {
        if (BaseScreen* screen = self.Get()) {
            // Comes at the end of the slide-out, just before hiding; a Push during the slide kills
            // the tween, and then neither happens.
            screen->PrePop();
            if (screen->UIScreen) screen->UIScreen->SetActive(false);
        }
    };
    if (!UIPanel) {
        hidden();
        return;
    }
    _slide = engine::Tweens::AnchorPosY(*UIPanel, originalY, SlideDuration);
    _slide->OnComplete(hidden);
}

void BaseScreen::SetInteractable(bool interactable) {
    auto* group = UIScreen ? UIScreen->GetComponent<engine::CanvasGroup>() : nullptr;
    if (!group) {
        Log::WarningText("SetInteractable: NO CanvasGroup found on " + GetGameObject().Name());
        return;
    }
    group->interactable = interactable;
}

bool BaseScreen::RetrievePictureData(engine::UiImage* picture, const std::optional<std::string>& pictureDataUrl) {
    if (!pictureDataUrl) {
        Log::WarningText("RetrievePictureData passed NULL url; skipping...");
        return false;
    }
    const std::string url = *pictureDataUrl;
    const std::string shown = engine::UrlForLog(url);  // the URL came from outside
    Log::InfoText("Retrieving Picture data from " + shown);
    if (!urlCache) {
        Log::WarningText("Failed to retrieve picture from " + shown);
        return true;
    }
    // Cleared before the request, so a callback that answered at once would not have its texture
    // wiped.
    if (picture) picture->texture = nullptr;  // its default picture shows until this one arrives
    // A null picture gives an empty handle: the URL is still requested, but the result is dropped.
    const auto image = picture ? picture->GetHandleAs<engine::UiImage>() : engine::Handle<engine::UiImage>{};
    urlCache->GetEntry(url, UrlCache::EntryType::Texture, [image, shown](bool failure, const UrlCache::Value* value) {
        if (failure || !value || !value->texture) {
            Log::WarningText("Failed to retrieve picture from " + shown);
            return;
        }
        Log::InfoText("Setting texture for image/picture from " + shown);
        engine::UiImage* target = image.Get();
        if (!target) {
            Log::Info("Error setting picture: {0}", "the image widget is gone");
            return;
        }
        // The whole texture is the sprite.
        target->texture = value->texture;
    });
    return true;
}

}  // namespace tilvo
