/*
 * Runs the main menu: the player's name, a daily-deal card and the captions of the sign-in
 * buttons. Two flows feed it. Sign-in captions are pushed in by the identity manager's callbacks,
 * which CaptureAndAdjust registers for and OnDestroy gives up, while the daily card is pulled:
 * RefreshDaily rebuilds it on a push, on a board step, and when LateUpdate sees that the revision,
 * day or theme name it last stored no longer matches. The chosen board id is the state shared
 * between stepping and refreshing, and the deals are fetched afresh in each.
 */
#include "screens/MainMenuScreen.h"

#include "backend/DailyChallenge.h"
#include "backend/TilvoUtilities.h"
#include "engine/core/Log.h"
#include "engine/core/Platform.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/UiImage.h"
#include "identity/IdentityManager.h"
#include "identity/IdentitySettings.h"
#include "model/GameData.h"
#include "persistence/LocalData.h"
#include "persistence/SaveManager.h"
#include "persistence/UserData.h"
#include "rules/DailyDeal.h"
#include "themes/ThemeManager.h"
#include "ui/BoardCaption.h"
#include "ui/ScreenArrangement.h"

#include <algorithm>
#include <array>
#include <chrono>

namespace tilvo {

using engine::Log;

// The theme manager is looked up before the early return, so the daily card can name its theme
// even in a scene without an identity manager. In that case the sign-in buttons keep their
// authored visibility and the arrangement is not re-applied here.
void MainMenuScreen::CaptureAndAdjust() {
    if (UIPanel) originalY = UIPanel->anchoredPosition.y;
    _themes = GetScene().FindObjectOfType<ThemeManager>(true);
    identityManager = GetScene().FindObjectOfType<IdentityManager>(true);
    if (!identityManager) return;
    // OnDestroy goes through this handle rather than the plain pointer, because it has to cope
    // with the manager being gone by then.
    _identity = identityManager->GetHandleAs<IdentityManager>();
    // Listening does not depend on the service being configured; the ids read below decide only
    // which buttons are visible.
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
    // The commands take the room a hidden sign-in row leaves; the size alone does not say so.
    if (Arrangement) Arrangement->Apply();
}

// Google and Apple are both removed whatever the platform, although CaptureAndAdjust adds at most
// one of them.
void MainMenuScreen::OnDestroy() {
    if (IdentityManager* identity = _identity.Get()) {
        identity->RemoveFBListener(this);
        identity->RemoveGoogleListener(this);
        identity->RemoveAppleListener(this);
    }
}

// Name and card are filled in before the root is activated, so the menu does not appear with old
// text. The refresh is needed here because LateUpdate skips a hidden screen and may have missed a
// new day or a finished game.
void MainMenuScreen::Push() {
    PrePush();
    SetName(SaveManager::Current().GetRemoteData().User->Name);
    RefreshDaily();
    if (UIScreen) UIScreen->SetActive(true);
    PostPush();
}

// Tries again each frame until a picture is found, then stops for good: a theme picked later does
// not change the cards.
void MainMenuScreen::Update() {
    if (!_cardsShown && !CardPictures.empty()) _cardsShown = ShowCardPictures();
}

// The theme the player picked last, else the first loaded one with a picture.
bool MainMenuScreen::ShowCardPictures() {
    // Any failure returns false with the pictures untouched, which makes Update try again on the
    // next frame.
    const ThemeManager* themes = GetScene().FindObjectOfType<ThemeManager>(true);
    if (!themes) return false;
    std::shared_ptr<ThemeSO> theme = themes->GetThemeSO(SaveManager::Current().GetRemoteData().User->lastThemeId);
    // The last theme counts only if its first picture is present; otherwise the first entry of
    // ThemesSO, in that container's order, that passes the same test is taken.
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

void MainMenuScreen::LateUpdate() {
    if (!UIScreen || !UIScreen->ActiveSelf()) return;
    // A new day, a new answer or a finished game.
    if (DailyChallenge::Current().Revision() != _dailyRevision || DailyChallenge::Today() != _dailyDate) {
        // RefreshDaily stores the revision and date compared above, so one change leads to one
        // rebuild and not one per frame.
        RefreshDaily();
    } else if (_themes && !_dailyThemeId.empty() && _themes->GetThemeName(_dailyThemeId).value_or(_dailyThemeId) != _dailyTheme) {
        // Catches a theme name that arrives after the card was drawn. With an unnamed theme "t7",
        // both sides are "t7" and nothing happens; once the catalogue calls it "Cats", "Cats"
        // differs from "t7" and the card is rebuilt. The fallback must stay the same as in
        // RefreshDaily, or this would fire every frame.
        RefreshDaily();
    }
}

std::string MainMenuScreen::FormatDay(const std::string& date) {
    const auto day = rules::DailyDeal::ParseDate(date);
    if (!day) return date;
    static constexpr std::array<const char*, 7> Weekdays{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr std::array<const char*, 12> Months{"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::chrono::year_month_day ymd{*day};
    const std::chrono::weekday weekday{*day};
    // c_encoding counts from Sunday as 0, matching the table, while months count from 1 and need
    // the subtraction. For 2027-01-04 the weekday is 1, "Mon", and the month index is 1 - 1 = 0,
    // "Jan".
    return std::string(Weekdays[weekday.c_encoding()]) + " " + std::to_string(static_cast<unsigned>(ymd.day())) + " " +
           Months[static_cast<unsigned>(ymd.month()) - 1];
}

// Moves through the day's deals without wrapping. With three deals, a step of +1 from index 2
// gives 3 and is ignored; the index is signed so that -1 from the first deal is caught too.
void MainMenuScreen::StepDailyBoard(int delta) {
    const std::vector<DailyChallenge::Deal> deals = DailyChallenge::Current().Deals(DailyChallenge::Today());
    const auto at = std::find_if(deals.begin(), deals.end(), [&](const auto& deal) { return deal.boardId == _dailyBoard; });
    if (at == deals.end()) return;
    const auto index = (at - deals.begin()) + delta;
    if (index < 0 || index >= static_cast<std::ptrdiff_t>(deals.size())) return;
    _dailyBoard = deals[static_cast<std::size_t>(index)].boardId;
    RefreshDaily();
}

void MainMenuScreen::RefreshDaily() {
    DailyChallenge& daily = DailyChallenge::Current();
    _dailyRevision = daily.Revision();
    _dailyDate = DailyChallenge::Today();
    const std::vector<DailyChallenge::Deal> deals = daily.Deals(_dailyDate);
    if (DailyDateText) DailyDateText->SetText(FormatDay(_dailyDate));
    const LocalData& local = SaveManager::Current().GetLocalData();
    const GameData* game = local.DailyGame.get();
    // A game counts as in progress only after a move or match, and only if it belongs to the day
    // shown, so yesterday's unfinished deal is not offered as "Continue".
    const bool inProgress = game && game->pieces && !game->pieces->Empty() && (game->moves > 0 || game->matches > 0) &&
                            daily.GameDate() == _dailyDate;
    const auto offered = [&](const std::string& board) {
        return std::any_of(deals.begin(), deals.end(), [&](const auto& deal) { return deal.boardId == board; });
    };
    // The card opens on the daily game in progress, else the board chosen last, else the
    // player's last board, else the first.
    if (!offered(_dailyBoard)) {
        const std::string& last = SaveManager::Current().GetRemoteData().User->lastBoard;
        _dailyBoard = inProgress && offered(game->boardId) ? game->boardId
                      : offered(last)                      ? last
                      : deals.empty()                      ? std::string()
                                                           : deals.front().boardId;
    }
    const auto deal = std::find_if(deals.begin(), deals.end(), [&](const auto& d) { return d.boardId == _dailyBoard; });
    // Reached when the day has no deals. Clearing the theme id also switches off LateUpdate's name
    // check, so the card then waits for a new revision or day.
    if (deal == deals.end()) {
        _dailyThemeId.clear();
        _dailyTheme.clear();
        SetCaption(DailyThemeText, "");
        SetCaption(DailyBoardText, "");
        SetCaption(DailyStatusText, "Comes when you are online");
        SetCaption(DailyPlayText, "Play");
        for (engine::Button* button : {DailyPlayButton, DailyBoardsButton, DailyPrevBoard, DailyNextBoard})
            if (button) button->interactable = false;
        return;
    }
    const std::optional<std::string> theme = _themes ? _themes->GetThemeName(deal->themeId) : std::nullopt;
    _dailyThemeId = deal->themeId;
    _dailyTheme = theme.value_or(deal->themeId);
    SetCaption(DailyThemeText, _dailyTheme);
    SetCaption(DailyBoardText, BoardCaption::Of(_themes ? _themes->boards.get() : nullptr, deal->boardId, ""));
    const DailyPlayData* played = daily.Played(_dailyDate, deal->boardId);
    const bool continues = inProgress && game->boardId == deal->boardId;
    std::string status = "Not played yet";
    // The order matters: a game under way hides an earlier result, and a rank is preferred to the
    // score, which is shown only while the rank is not positive.
    if (continues) {
        status = "In progress";
    } else if (played && played->rank > 0) {
        status = "Played \u00b7 rank " + std::to_string(played->rank);
    } else if (played) {
        status = "Played \u00b7 " + TilvoUtilities::FormatScore(played->score) + " points";
    }
    SetCaption(DailyStatusText, status);
    SetCaption(DailyPlayText, continues ? "Continue" : played ? "Practice" : "Play");
    if (DailyPlayButton) DailyPlayButton->interactable = true;
    if (DailyBoardsButton) DailyBoardsButton->interactable = true;
    // Disabled at either end of the list, in step with StepDailyBoard, which does not wrap.
    if (DailyPrevBoard) DailyPrevBoard->interactable = deal != deals.begin();
    if (DailyNextBoard) DailyNextBoard->interactable = deal + 1 != deals.end();
}

void MainMenuScreen::SetName(const std::string& name) {
    if (NameText) NameText->SetText(name);
}

void MainMenuScreen::SetCaption(engine::TextLabel* label, const std::string& caption) {
    if (label) label->SetText(caption);
}

// Starts from signed out and overwrites it only on a confirmed login, so a missing identity
// manager also reads as signed out. This also replaces any progress or link caption left on the
// button.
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
// Linking, unlike login, takes its caption from the error flag. The result stays on the button
// until this service's next callback.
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
