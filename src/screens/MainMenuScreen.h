// The first screen after start-up and the one a closed or abandoned game returns to: the
// player's name, the command buttons and one sign-in button per service the device offers
// (Facebook everywhere, Apple on iOS, Google on Android). Each sign-in caption follows that
// service's sign-in and account-link progress for the life of the scene, shown or not.
// Shown and hidden at once, without a slide.
#pragma once

#include "engine/scene/Handle.h"
#include "identity/AppleListener.h"
#include "identity/FBListener.h"
#include "identity/GoogleListener.h"
#include "ui/BaseScreen.h"

#include <string>
#include <vector>

namespace tilvo {

namespace engine {
class Button;
class TextLabel;
class UiImage;
}  // namespace engine

class IdentityManager;

class MainMenuScreen : public BaseScreen, public FBListener, public GoogleListener, public AppleListener {
public:
    // Authored with the scene.
    // Each sign-in button shows only where its service can be reached: the platform offers it and
    // the build is registered with it (IdentitySettings); a button that could only fail is not shown.
    engine::Button* FBButton = nullptr;
    engine::TextLabel* FBButtonText = nullptr;
    engine::Button* AppleButton = nullptr;   // authored inactive; shown on iOS
    engine::TextLabel* AppleButtonText = nullptr;
    engine::Button* GoogleButton = nullptr;  // authored inactive; shown on Android
    engine::TextLabel* GoogleButtonText = nullptr;
    engine::TextLabel* NameText = nullptr;
    engine::Button* TestButton = nullptr;    // wired by the scene; this screen never touches it
    engine::GameObject* SignInGroup = nullptr;  // the buttons with their hint; hidden when none is shown
    std::vector<engine::UiImage*> CardPictures;  // the face-up cards over the title: a real theme's first picture
    std::string SigningText = "Signing In";
    std::string SignedInText = "Signed In";
    std::string SignedOutText = "Sign In";
    std::string LinkingText = "Linking...";
    std::string LinkedText = "Linked";
    std::string ErrorText = "Error";

    IdentityManager* identityManager = nullptr;  // found in the scene at start-up

    std::string ClassName() const override { return "MainMenuScreen"; }

    void CaptureAndAdjust() override;  // registers with the identity manager; leaves the root as authored
    void Push() override;              // shows at once with the account's name
    void Pop() override;               // hides at once
    void SetName(const std::string& name);

    void OnFBInitDone(bool error) override;
    void OnFBLoginStart() override;
    void OnFBLoginDone(bool error) override;
    void OnFBLinkStart() override;
    void OnFBLinkDone(bool error) override;
    void OnGoogleInitDone(bool error) override;
    void OnGoogleLoginStart() override;
    void OnGoogleLoginDone(bool error) override;
    void OnGoogleLinkStart() override;
    void OnGoogleLinkDone(bool error) override;
    void OnAppleInitDone(bool error) override;
    void OnAppleLoginStart() override;
    void OnAppleLoginDone(bool error) override;
    void OnAppleLinkStart() override;
    void OnAppleLinkDone(bool error) override;

protected:
    void Update() override;     // the cards' picture, once a theme with pictures has loaded
    void OnDestroy() override;  // leaves the identity manager's lists: they hold plain pointers

private:
    // A caption from the logged-in state alone: signed in or not.
    void RefreshFB();
    void RefreshGoogle();
    void RefreshApple();
    static void SetCaption(engine::TextLabel* label, const std::string& caption);
    bool ShowCardPictures();  // false while no loaded theme has a picture

    bool _cardsShown = false;

    engine::Handle<IdentityManager> _identity;
};

}  // namespace tilvo
