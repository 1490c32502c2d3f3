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

#include <cstdint>
#include <string>
#include <vector>

namespace tilvo {

namespace engine {
class Button;
class TextLabel;
class UiImage;
}  // namespace engine

class IdentityManager;
class ScreenArrangement;
class ThemeManager;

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
    // The daily card: today's deal of the board chosen on it, its theme and whether it was played.
    engine::GameObject* DailyCard = nullptr;
    engine::TextLabel* DailyDateText = nullptr;
    engine::TextLabel* DailyThemeText = nullptr;
    engine::TextLabel* DailyBoardText = nullptr;
    engine::TextLabel* DailyStatusText = nullptr;
    engine::Button* DailyPrevBoard = nullptr;
    engine::Button* DailyNextBoard = nullptr;
    engine::Button* DailyPlayButton = nullptr;  // wired by the scene to the daily game
    engine::TextLabel* DailyPlayText = nullptr;
    engine::Button* DailyBoardsButton = nullptr;  // wired by the scene to the day's leaderboard
    ScreenArrangement* Arrangement = nullptr;  // re-applied when the sign-in row shows or hides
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

    const std::string& DailyBoard() const { return _dailyBoard; }  // the board chosen on the card; "" without a deal
    void OnClickDailyPrevBoard() { StepDailyBoard(-1); }
    void OnClickDailyNextBoard() { StepDailyBoard(+1); }
    void RefreshDaily();
    // "Mon 4 Jan" for "2027-01-04"; the text itself when it is no date.
    static std::string FormatDay(const std::string& date);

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
    void LateUpdate() override;  // the card follows a new answer or a finished daily game while shown

private:
    // A caption from the logged-in state alone: signed in or not.
    void RefreshFB();
    void RefreshGoogle();
    void RefreshApple();
    static void SetCaption(engine::TextLabel* label, const std::string& caption);
    bool ShowCardPictures();  // false while no loaded theme has a picture

    bool _cardsShown = false;

    void StepDailyBoard(int delta);

    engine::Handle<IdentityManager> _identity;
    ThemeManager* _themes = nullptr;
    std::string _dailyBoard;
    std::uint64_t _dailyRevision = 0;
    std::string _dailyDate;  // the day the card shows
    std::string _dailyThemeId, _dailyTheme;  // the theme and the name shown: the catalogue may name it later
};

}  // namespace tilvo
