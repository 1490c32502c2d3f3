#include "screens/MainMenuScreen.h"

#include "engine/core/Log.h"
#include "engine/core/Platform.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/UiImage.h"
#include "identity/IdentityManager.h"
#include "identity/IdentitySettings.h"
#include "persistence/SaveManager.h"
#include "persistence/UserData.h"
#include "themes/ThemeManager.h"

namespace tilvo {

using engine::Log;

void MainMenuScreen::CaptureAndAdjust() {
    if (UIPanel) originalY = UIPanel->anchoredPosition.y;
    identityManager = GetScene().FindObjectOfType<IdentityManager>(true);
    if (!identityManager) return;
    _identity = identityManager->GetHandleAs<IdentityManager>();
    identityManager->AddFBListener(this);
    const IdentitySettings& services = IdentitySettings::Current();
    const bool facebook = !services.FacebookAppId.empty();
    bool apple = false, google = false;
    if (engine::Platform::IsIOS()) {
        identityManager->AddAppleListener(this);
        apple = !services.AppleServiceId.empty();
    } else if (engine::Platform::IsAndroid()) {
        identityManager->AddGoogleListener(this);
        google = !services.GoogleWebClientId.empty();
    }
    if (FBButton) FBButton->GetGameObject().SetActive(facebook);
    if (AppleButton) AppleButton->GetGameObject().SetActive(apple);
    if (GoogleButton) GoogleButton->GetGameObject().SetActive(google);
    if (SignInGroup) SignInGroup->SetActive(facebook || apple || google);
}

void MainMenuScreen::OnDestroy() {
    if (IdentityManager* identity = _identity.Get()) {
        identity->RemoveFBListener(this);
        identity->RemoveGoogleListener(this);
        identity->RemoveAppleListener(this);
    }
}

void MainMenuScreen::Push() {
    PrePush();
    SetName(SaveManager::Current().GetRemoteData().User->Name);
    if (UIScreen) UIScreen->SetActive(true);
    PostPush();
}

void MainMenuScreen::Update() {
    if (!_cardsShown && !CardPictures.empty()) _cardsShown = ShowCardPictures();
}

// The theme the player picked last, else the first loaded one with a picture.
bool MainMenuScreen::ShowCardPictures() {
    const ThemeManager* themes = GetScene().FindObjectOfType<ThemeManager>(true);
    if (!themes) return false;
    std::shared_ptr<ThemeSO> theme = themes->GetThemeSO(SaveManager::Current().GetRemoteData().User->lastThemeId);
    if (!theme || theme->Pictures.empty() || !theme->Pictures.front()) {
        theme = nullptr;
        for (const auto& [id, loaded] : themes->ThemesSO)
            if (loaded && !loaded->Pictures.empty() && loaded->Pictures.front()) {
                theme = loaded;
                break;
            }
    }
    if (!theme) return false;
    for (engine::UiImage* picture : CardPictures)
        if (picture) picture->texture = theme->Pictures.front();
    return true;
}

void MainMenuScreen::Pop() {
    if (UIScreen) UIScreen->SetActive(false);
}

void MainMenuScreen::SetName(const std::string& name) {
    if (NameText) NameText->SetText(name);
}

void MainMenuScreen::SetCaption(engine::TextLabel* label, const std::string& caption) {
    if (label) label->SetText(caption);
}

void MainMenuScreen::RefreshFB() {
    SetCaption(FBButtonText, SignedOutText);
    if (identityManager && identityManager->IsFBLoggedIn()) {
        SetCaption(FBButtonText, SignedInText);
        Log::InfoText("MMSCREEN FB Logged in already; setting button to " + SignedInText + "...");
    }
}

void MainMenuScreen::RefreshGoogle() {
    SetCaption(GoogleButtonText, SignedOutText);
    if (identityManager && identityManager->IsGoogleLoggedIn()) SetCaption(GoogleButtonText, SignedInText);
}

void MainMenuScreen::RefreshApple() {
    SetCaption(AppleButtonText, SignedOutText);
    if (identityManager && identityManager->IsAppleLoggedIn()) {
        SetCaption(AppleButtonText, SignedInText);
        Log::InfoText("MMSCREEN A Logged in already; setting button to " + SignedInText + "...");
    }
}

// The outcome of an init or a login is read from the logged-in state, not from `error`: a
// failed login simply leaves the player signed out.
void MainMenuScreen::OnFBInitDone(bool) { RefreshFB(); }
void MainMenuScreen::OnFBLoginStart() { SetCaption(FBButtonText, SigningText); }
void MainMenuScreen::OnFBLoginDone(bool) { RefreshFB(); }
void MainMenuScreen::OnFBLinkStart() { SetCaption(FBButtonText, LinkingText); }
void MainMenuScreen::OnFBLinkDone(bool error) { SetCaption(FBButtonText, error ? ErrorText : LinkedText); }

void MainMenuScreen::OnGoogleInitDone(bool) { RefreshGoogle(); }
void MainMenuScreen::OnGoogleLoginStart() { SetCaption(GoogleButtonText, SigningText); }
void MainMenuScreen::OnGoogleLoginDone(bool) { RefreshGoogle(); }
void MainMenuScreen::OnGoogleLinkStart() { SetCaption(GoogleButtonText, LinkingText); }
void MainMenuScreen::OnGoogleLinkDone(bool error) { SetCaption(GoogleButtonText, error ? ErrorText : LinkedText); }

void MainMenuScreen::OnAppleInitDone(bool) { RefreshApple(); }
void MainMenuScreen::OnAppleLoginStart() { SetCaption(AppleButtonText, SigningText); }
void MainMenuScreen::OnAppleLoginDone(bool) { RefreshApple(); }
void MainMenuScreen::OnAppleLinkStart() { SetCaption(AppleButtonText, LinkingText); }
void MainMenuScreen::OnAppleLinkDone(bool error) { SetCaption(AppleButtonText, error ? ErrorText : LinkedText); }

}  // namespace tilvo
