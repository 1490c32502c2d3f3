/*
 * Lets the player choose a board and a theme and decides whether a game on them can start. PrePush
 * subscribes to the taps and calls SetCurrent, which marks the board and has UpdateThemesForBoard
 * fill the theme entries. Entry i shows ActiveThemes[i], and the entries are existing scene
 * objects that are reused, shown or hidden. Taps change the active index and id together, while
 * Update follows downloads and rebuilds the list when the catalogue changes. HoldStart answers for
 * a chosen theme that is not ready to play.
 */
#include "screens/SelectionScreen2.h"

#include "assets/ThemeData.h"
#include "audio/AudioManager.h"
#include "engine/core/Log.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/UiImage.h"
#include "model/GameMaster.h"
#include "model/GameState.h"
#include "persistence/SaveManager.h"
#include "persistence/UserData.h"
#include "themes/ThemeManager.h"
#include "ui/ScreenManager.h"
#include "ui/UIPanel.h"

#include <algorithm>
#include <charconv>

namespace tilvo {

using engine::Log;

namespace {
// An entry's index is its name read as a decimal integer; -1 when it is none.
int IndexOf(const std::string& name) {
    int index = -1;
    // The whole name has to be a number: "12" gives 12, while "3a", an empty name and a number too
    // large for int give -1. "-2" is read as -2, so callers still have to refuse negative values.
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), index);
    return error == std::errc() && end == name.data() + name.size() ? index : -1;
}
}  // namespace

// Either manager may be missing from the scene, so both pointers are tested for null where they
// are used.
void SelectionScreen2::Awake() {
    Log::Info("SELSCR2 AWAKE ...");
    themeManager = GetScene().FindObjectOfType<ThemeManager>(true);
    screenManager = GetScene().FindObjectOfType<ScreenManager>(true);
    BaseScreen::Awake();
}

// The children of BoardsRoot stand in the same order as Boards, so one index serves both. A
// missing root or an index outside the children gives null.
engine::GameObject* SelectionScreen2::BoardEntry(int index) const {
    if (!BoardsRoot || index < 0) return nullptr;
    const engine::GameObject& root = BoardsRoot->GetGameObject();
    return static_cast<std::size_t>(index) < root.ChildCount() ? &root.Child(static_cast<std::size_t>(index)) : nullptr;
}

engine::GameObject* SelectionScreen2::ThemeEntry(int index) const {
    if (!themesScrollableContent || index < 0) return nullptr;
    const engine::GameObject& content = themesScrollableContent->GetGameObject();
    return static_cast<std::size_t>(index) < content.ChildCount() ? &content.Child(static_cast<std::size_t>(index)) : nullptr;
}

int SelectionScreen2::ThemeEntryCount() const {
    return themesScrollableContent ? static_cast<int>(themesScrollableContent->GetGameObject().ChildCount()) : 0;
}

// Accepts null so that the result of BoardEntry or ThemeEntry can be passed straight in, even for
// an index with no entry.
void SelectionScreen2::Colour(engine::GameObject* entry, engine::Color color) {
    if (!entry) return;
    if (auto* image = entry->GetComponent<engine::UiImage>()) image->color = color;
}

// Asks Update to set the thumbnails again and scroll to the current theme. Resetting the count
// gives a full two passes even when an earlier request is still running.
void SelectionScreen2::Enable_Image_Bug() {
    needRefresh = true;
    refreshCount = 0;
}

void SelectionScreen2::Subscribe(engine::GameObject& entry, bool board, const char* warning) {
    tilvo::UIPanel* panel = entry.GetComponent<tilvo::UIPanel>();
    // An entry without a panel cannot be tapped, but the others are still subscribed.
    if (!panel) {
        Log::WarningText(warning + entry.Name());
        return;
    }
    // A handle, because the panel may fire after this screen is gone.
    const auto self = GetHandleAs<SelectionScreen2>();
    const int id = panel->PanelSelected.AddListener([self, board](tilvo::UIPanel& tapped) {
        SelectionScreen2* screen = self.Get();
        if (!screen) return;
        if (board) {
            screen->OnBoardSelected(tapped);
        } else {
            screen->OnThemeSelected(tapped);
        }
    });
    // The listener's id is kept with a handle to its panel, so PrePush can remove exactly this
    // listener and skip a panel that no longer exists.
    _subscriptions.push_back({panel->GetHandleAs<tilvo::UIPanel>(), id});
}

void SelectionScreen2::PrePush() {
    BaseScreen::PrePush();
    Enable_Image_Bug();
    // Each push subscribes afresh; last push's subscriptions go first, or a tap would be
    // handled once for every time the screen was shown.
    for (const Subscription& s : _subscriptions)
        if (tilvo::UIPanel* panel = s.panel.Get()) panel->PanelSelected.RemoveListener(s.id);
    _subscriptions.clear();
    if (BoardsRoot) {
        const engine::GameObject& root = BoardsRoot->GetGameObject();
        for (std::size_t i = 0; i < root.ChildCount(); ++i) Subscribe(root.Child(i), true, "NO UIPanel component found on Board UI element ");
    }
    if (themesScrollableContent) {
        const engine::GameObject& content = themesScrollableContent->GetGameObject();
        for (std::size_t i = 0; i < content.ChildCount(); ++i)
            Subscribe(content.Child(i), false, "NO UIPanel component found on Theme UI element ");
    }
    const UserData& user = *SaveManager::Current().GetRemoteData().User;
    const bool neverPlayed = !user.gameStats || user.gameStats->Stats.empty();
    // A player without any statistics starts on FirstGameBoard when one is set. Otherwise the
    // saved board is used, and SetCurrent deals with one that is not offered.
    SetCurrent(neverPlayed && !FirstGameBoard.empty() ? FirstGameBoard : user.lastBoard, user.lastThemeId);
}

void SelectionScreen2::PostPush() {
    BaseScreen::PostPush();
    ShowStartButton();
}

// Selects a board and rebuilds its theme list, trying to keep themeId selected. Neither argument
// may refer to activeBoardName or activeThemeId: both are cleared on the way, and the comparison
// would then be made with an empty string.
void SelectionScreen2::SetCurrent(const std::string& boardId, const std::string& themeId) {
    Log::InfoText("SELSCR2 SetCurrent " + boardId + ", " + themeId);
    activeBoardName.clear();
    activeBoardIndex = 0;
    const BoardSO* active = nullptr;
    for (std::size_t i = 0; i < Boards.size(); ++i) {
        const bool isActive = Boards[i] && Boards[i]->BoardId == boardId;
        // Each board's entry is coloured on each call, which also removes the highlight from the
        // board selected before.
        Colour(BoardEntry(static_cast<int>(i)), isActive ? ActiveColor : InactiveColor);
        if (isActive) {
            activeBoardIndex = static_cast<int>(i);
            activeBoardName = boardId;
            active = Boards[i].get();
        }
    }
    if (!active && !Boards.empty() && Boards[0]) {
        // A saved board the game no longer offers: the first board stands in, as it does when a
        // game is dealt on an unknown board.
        Log::WarningText("SELSCR2 Board " + boardId + " not offered; selecting " + Boards[0]->BoardId);
        // activeBoardIndex is still 0 here, as no board matched, so index and name agree again
        // once the name is set.
        active = Boards[0].get();
        activeBoardName = active->BoardId;
        Colour(BoardEntry(0), ActiveColor);
    }
    if (active) {
        UpdateThemesForBoard(*active, themeId);
        return;
    }
    // No board can be selected, so the list is emptied, its entries are hidden and Start is turned
    // off. The empty board name also keeps Update from rebuilding the list.
    ActiveThemes.clear();
    activeThemeId.clear();
    activeThemeIndex = 0;
    for (int i = 0; i < ThemeEntryCount(); ++i) ThemeEntry(i)->SetActive(false);
    ApplyStartState();
}

void SelectionScreen2::UpdateThemesForBoard(const BoardSO& board, const std::string& activeTheme) {
    // Recorded with the list it belongs to, so Update rebuilds only after the catalogue has
    // changed again.
    _listedCatalogue = CatalogueSignature();
    ActiveThemes = themeManager ? themeManager->GetValidThemes(board, std::string(GameMaster::MODE_UNLIMITED)) : std::vector<std::string>{};
    activeThemeId.clear();
    activeThemeIndex = 0;
    const int entries = ThemeEntryCount();
    Log::Info("SELSCR2 Active Themes for Board: {0}", ActiveThemes.size());
    Log::Info("SELSCR2 Theme Scroll Children: {0}", entries);
    int listed = 0;
    // Themes and entries may differ in number. With five themes and three entries, the first three
    // are shown and the loop stops at index 3; with two themes and five entries, entries 2 to 4
    // are hidden further down.
    for (int i = 0; i < static_cast<int>(ActiveThemes.size()); ++i) {
        if (i >= entries) {
            Log::Warning("SELSCR2 has too many themes at {0}; Skipping...", i);
            break;
        }
        // Counted before the theme's data is looked up, so entry numbers stay equal to positions
        // in ActiveThemes.
        listed = i + 1;
        engine::GameObject* entry = ThemeEntry(i);
        // The manager needs no test here: without one ActiveThemes is empty and the loop does not
        // run.
        const ThemeData* theme = themeManager->GetThemeData(ActiveThemes[static_cast<std::size_t>(i)]);
        if (!theme) continue;
        // Set before ShowAvailability is called for this entry, which compares the entry with the
        // active one to choose the caption's colour.
        if (theme->themeId == activeTheme) {
            activeThemeIndex = i;
            activeThemeId = theme->themeId;
            currentThemePanel = &entry->GetTransform();
        }
        Colour(entry, InactiveColor);
        if (engine::GameObject* image = entry->FindChild("Image")) SetThemeThumbnail(image->GetComponent<engine::UiImage>(), *theme);
        if (engine::GameObject* name = entry->FindChild("Name"))
            if (auto* label = name->GetComponent<engine::TextLabel>()) label->SetText(theme->name);
        ShowAvailability(*entry, *theme);
        ShowStartButton();
        entry->SetActive(true);
    }
    // The wanted theme is not listed for this board, so the first one takes its place. With an
    // empty list the id stays empty, which ApplyStartState reads as nothing to start.
    if (activeThemeId.empty() && listed > 0) {
        activeThemeIndex = 0;
        activeThemeId = ActiveThemes[0];
        currentThemePanel = &ThemeEntry(0)->GetTransform();
    }
    // The loop gave the entries it filled the inactive colour, so one highlight remains. If there
    // are no themes this colours entry 0, which is hidden next.
    Colour(ThemeEntry(activeThemeIndex), ActiveColor);
    for (int i = listed; i < entries; ++i) {
        Log::Info("SELSCR2 Turning off excess theme entry in scroll view");
        ThemeEntry(i)->SetActive(false);
    }
    Enable_Image_Bug();
    ApplyStartState();
}

// The image's texture is the picture by URL; what it renders without one, its default texture,
// is the default or the bundled thumbnail. An entry shows one theme after another, so nothing
// of the theme it showed before stays.
void SelectionScreen2::SetThemeThumbnail(engine::UiImage* image, const ThemeData& theme) {
    // Writes both textures together, so a picture left from the previous theme cannot cover the
    // new default. A null image is ignored.
    auto render = [image](const engine::TexturePtr& texture) {
        if (!image) return;
        image->texture = nullptr;
        image->defaultTexture = texture;
    };
    render(nullptr);
    if (!theme.downloaded) {
        Log::InfoText("SELSCR2 Theme " + theme.name + " NOT downloaded; using default thumbnail");
        render(DefaultThumbnail);
    }
    // For a theme that is not downloaded, the default thumbnail set above stays behind the picture
    // while it is being fetched. Without a URL the bundled thumbnail replaces that default.
    if (!theme.thumbnail.empty()) {
        RetrievePictureData(image, theme.thumbnail);
        return;
    }
    Log::InfoText("SELSCR2 ThemeURL empty; using bundled thumbnail");
    if (!theme.GetThumbnailTexture()) Log::WarningText("SELSCR2 NULL TT");
    render(theme.GetThumbnailTexture());
}

void SelectionScreen2::OnBoardSelected(tilvo::UIPanel& panel) {
    const std::string& name = panel.GetGameObject().Name();
    Log::InfoText("SELSCR2 Board Selected: " + name);
    const int index = IndexOf(name);
    // Tapping the selected board again does nothing, which saves a rebuild of the list. A name
    // that is not a number gives -1 and goes on to the warning below.
    if (index == activeBoardIndex) return;
    if (index < 0 || index >= static_cast<int>(Boards.size()) || !Boards[static_cast<std::size_t>(index)]) {
        Log::Warning("SELSCR2 Unexpected board index: {0}", index);
        return;
    }
    // A copy: rebuilding the list clears the active theme before it looks for the wanted one.
    const std::string theme = activeThemeId;
    SetCurrent(Boards[static_cast<std::size_t>(index)]->BoardId, theme);
}

void SelectionScreen2::OnThemeSelected(tilvo::UIPanel& panel) {
    const std::string& name = panel.GetGameObject().Name();
    Log::InfoText("SELSCR2 Theme Selected: " + name);
    const int index = IndexOf(name);
    // Two limits apply, because hidden entries may follow the listed ones: with eight entries and
    // five themes, index 6 has an entry but no theme. ThemeEntry already refuses a negative index.
    if (!ThemeEntry(index) || index >= static_cast<int>(ActiveThemes.size())) {
        Log::Warning("SELSCR2 Unexpected theme index: {0}", index);
        return;
    }
    // The old entry loses its highlight first, so tapping the selected theme again still leaves it
    // highlighted.
    Colour(ThemeEntry(activeThemeIndex), InactiveColor);
    Colour(ThemeEntry(index), ActiveColor);
    activeThemeIndex = index;
    activeThemeId = ActiveThemes[static_cast<std::size_t>(index)];
    ShowStartButton();
    ApplyStartState();
    // Picking a theme that is not here fetches it; one that failed is tried again.
    using States = ThemeManager::Availability::States;
    // Counts as ready without a theme manager, so the branch below can use the manager untested.
    const States state = themeManager ? themeManager->GetAvailability(activeThemeId).State : States::Ready;
    if (state == States::NotDownloaded || state == States::Unavailable) {
        Log::InfoText("SELSCR2 Theme " + activeThemeId + " is not on the device; downloading it");
        themeManager->FetchTheme(activeThemeId);
        // Shows the state after the request at once. The entry is already the active one, so its
        // caption gets the highlight colour.
        if (const ThemeData* theme = themeManager->GetThemeData(activeThemeId)) ShowAvailability(*ThemeEntry(index), *theme);
    }
}

// Writes one theme's download state into its entry. It runs for each listed theme on each Update
// while the screen is up, so it sets its parts in every state and nothing of an earlier state
// remains. A part missing from the entry is skipped.
void SelectionScreen2::ShowAvailability(engine::GameObject& entry, const ThemeData& theme) {
    using States = ThemeManager::Availability::States;
    const ThemeManager::Availability availability =
        themeManager ? themeManager->GetAvailability(theme.themeId) : ThemeManager::Availability{.State = States::Ready};
    const bool here = availability.State == States::Ready;
    const bool downloading = availability.State == States::Downloading;
    std::string caption;
    // Holds for the two states that set no colour of their own, not downloaded and downloading.
    engine::Color colour = DownloadColor;
    switch (availability.State) {
        case States::Ready:
            caption = std::to_string(theme.pictureCount) + " pictures";
            colour = StatusColor;
            break;
        case States::NotDownloaded: caption = "Tap to download"; break;
        case States::Downloading: {
            // Cut down to a whole percent: 0.375 gives 37. Below one percent the result is 0 and
            // the caption leaves the number out; while installing, the percentage is not shown at
            // all.
            const int percent = static_cast<int>(availability.Fraction * 100.0f);
            caption = availability.Installing ? "Almost ready\u2026"
                      : percent > 0               ? "Downloading " + std::to_string(percent) + "%"
                                                  : "Downloading\u2026";
            break;
        }
        case States::Unavailable:
            caption = availability.Unreachable ? "Offline \u00b7 tap to retry" : "Not available \u00b7 tap to retry";
            colour = UnavailableColor;
            break;
    }
    // On the highlight the caption is in the name's colour: gold or grey on green would not read.
    const bool highlighted = !activeThemeId.empty() && &entry == ThemeEntry(activeThemeIndex);
    if (engine::GameObject* status = entry.FindChild("Status"))
        if (auto* label = status->GetComponent<engine::TextLabel>()) {
            label->SetText(caption);
            label->color = highlighted ? engine::Color{1, 1, 1, 0.92f} : colour;
        }
    if (engine::GameObject* shade = entry.FindChild("Shade")) shade->SetActive(!here);
    if (engine::GameObject* badge = entry.FindChild("Badge")) {
        badge->SetActive(!here);
        // The icon keeps the state's colour even on the highlighted entry, unlike the caption.
        if (auto* icon = badge->GetComponent<engine::UiImage>()) icon->color = colour;
    }
    // The bar is full while installing, whatever the fraction says, to agree with the "Almost
    // ready" caption.
    if (engine::GameObject* bar = entry.FindChild("Progress")) {
        bar->SetActive(downloading);
        if (engine::GameObject* fill = bar->FindChild("Fill"))
            if (auto* image = fill->GetComponent<engine::UiImage>())
                image->fillAmount = availability.Installing ? 1.0f : availability.Fraction;
    }
}

// Selects a theme, changing the board only if it has to. The active board stays if it lists the
// theme; otherwise the first board that does is taken. If none lists it, the board stays and the
// rebuilt list falls back to its first theme.
void SelectionScreen2::ShowTheme(const std::string& themeId) {
    if (!themeManager) return;
    const auto lists = [&](const BoardSO& board) {
        const auto ids = themeManager->GetValidThemes(board, std::string(GameMaster::MODE_UNLIMITED));
        return std::find(ids.begin(), ids.end(), themeId) != ids.end();
    };
    const auto active = std::find_if(Boards.begin(), Boards.end(), [&](const auto& b) { return b && b->BoardId == activeBoardName; });
    // A copy, since SetCurrent clears activeBoardName before it compares the boards with the id it
    // was given.
    std::string boardId = activeBoardName;
    // The end test has to come first, as the second half reads the board that was found.
    if (active == Boards.end() || !lists(**active)) {
        const auto other = std::find_if(Boards.begin(), Boards.end(), [&](const auto& b) { return b && lists(*b); });
        if (other != Boards.end()) boardId = (*other)->BoardId;
    }
    SetCurrent(boardId, themeId);
}

// True means the start has to wait, and the player is told why if there is a screen manager. False
// lets the caller go on, which includes the cases with no theme selected or no theme manager.
bool SelectionScreen2::HoldStart() {
    using States = ThemeManager::Availability::States;
    if (activeThemeId.empty() || !themeManager) return false;
    ThemeManager::Availability availability = themeManager->GetAvailability(activeThemeId);
    if (availability.State == States::Ready) {
        // Listed by the count the backend gave; the pictures that came may be fewer than the board needs.
        const auto board = std::find_if(Boards.begin(), Boards.end(), [&](const auto& b) { return b && b->BoardId == activeBoardName; });
        // A theme object for the board's match count means there are enough pictures, so the start
        // is not held.
        if (board == Boards.end() || themeManager->GetPlayableThemeSO(activeThemeId, (*board)->MatchCount())) return false;
        const ThemeData* theme = themeManager->GetThemeData(activeThemeId);
        Log::InfoText("SELSCR2 Start waits: theme " + activeThemeId + " has too few pictures for " + activeBoardName);
        if (screenManager)
            screenManager->PushMessageBox("Not Available", (theme ? theme->name : activeThemeId) + " has too few pictures\nfor this board.",
                                          nullptr);
        return true;
    }
    if (availability.State == States::NotDownloaded) {
        themeManager->FetchTheme(activeThemeId);
        // Read again after the request, so that the entry and the message describe the state it
        // led to.
        availability = themeManager->GetAvailability(activeThemeId);
    }
    const ThemeData* theme = themeManager->GetThemeData(activeThemeId);
    // Its entry shows the download at once, not a frame later (a small group may be in by then).
    if (engine::GameObject* entry = ThemeEntry(activeThemeIndex); entry && theme) ShowAvailability(*entry, *theme);
    const std::string name = theme ? theme->name : activeThemeId;
    Log::InfoText("SELSCR2 Start waits: theme " + activeThemeId + " is not on the device");
    // The start is held even when there is nothing to show a message with.
    if (!screenManager) return true;
    if (availability.State == States::Downloading) {
        const int percent = static_cast<int>(availability.Fraction * 100.0f);
        // At 0.5 the message says "(50%)". At less than one percent, or while installing, it says
        // only that the theme is on its way.
        const std::string where = percent > 0 && !availability.Installing ? " is still downloading (" + std::to_string(percent) + "%)."
                                                                            : " is on its way.";
        screenManager->PushMessageBox("Downloading", name + where + "\nYou can play it as soon as it is here.", nullptr);
    } else {
        screenManager->PushMessageBox("Not Available", name + " cannot be downloaded right now.\n" +
                                                           (availability.Unreachable ? "Check your connection, then tap it again."
                                                                                     : "Tap it to try again later."),
                                      nullptr);
    }
    return true;
}

// Joins the theme ids and their picture counts into one string, such as "a:12;b:8;". A theme
// added, removed or moved, or a changed count, gives a different string, which is how Update
// notices that the list is out of date.
std::string SelectionScreen2::CatalogueSignature() const {
    std::string signature;
    if (!themeManager) return signature;
    for (const ThemeData& theme : themeManager->GetThemeList())
        signature += theme.themeId + ":" + std::to_string(themeManager->PictureCount(theme)) + ";";
    return signature;
}

void SelectionScreen2::Update() {
    // The backend's theme list or a group may arrive after the screen opened: the list is built
    // again for the board shown, keeping the theme the player picked.
    if (UIScreen && UIScreen->ActiveSelf() && themeManager && !activeBoardName.empty() && activeBoardIndex >= 0 &&
        activeBoardIndex < static_cast<int>(Boards.size()) && Boards[static_cast<std::size_t>(activeBoardIndex)] &&
        CatalogueSignature() != _listedCatalogue) {
        const BoardSO& board = *Boards[static_cast<std::size_t>(activeBoardIndex)];
        const std::vector<std::string> valid = themeManager->GetValidThemes(board, std::string(GameMaster::MODE_UNLIMITED));
        const std::string picked = activeThemeId;  // the rebuild clears it before it looks for it
        // A picked theme that turned out too small for the board stays in the list, so Start can
        // say why it does not start instead of another theme taking its place unseen.
        if (picked.empty() || std::find(valid.begin(), valid.end(), picked) != valid.end()) {
            UpdateThemesForBoard(board, picked);
        } else {
            // Marks the change as seen without a rebuild; otherwise the comparison above would
            // fail again on each frame.
            _listedCatalogue = CatalogueSignature();
        }
    }
    // Downloads move on and arrive while the screen is up: each entry follows its theme.
    if (UIScreen && UIScreen->ActiveSelf() && themeManager) {
        const int shown = std::min(static_cast<int>(ActiveThemes.size()), ThemeEntryCount());
        for (int i = 0; i < shown; ++i) {
            const std::string& id = ActiveThemes[static_cast<std::size_t>(i)];
            // Tested first because the data is dereferenced, and a listed theme may have left the
            // catalogue since the list was built.
            if (themeManager->HasThemeData(id)) ShowAvailability(*ThemeEntry(i), *themeManager->GetThemeData(id));
        }
    }
    // An empty list returns without using up a pass, so the refresh waits until there are themes
    // to show.
    if (!needRefresh || ActiveThemes.empty()) return;
    Log::Info("SELSCR2 Forcing a refresh due to enable/image bug");
    const int listed = std::min(static_cast<int>(ActiveThemes.size()), ThemeEntryCount());
    for (int i = 0; i < listed; ++i) {
        const ThemeData* theme = themeManager ? themeManager->GetThemeData(ActiveThemes[static_cast<std::size_t>(i)]) : nullptr;
        engine::GameObject* image = ThemeEntry(i)->FindChild("Image");
        if (theme && image) SetThemeThumbnail(image->GetComponent<engine::UiImage>(), *theme);
    }
    if (currentThemePanel)
        if (auto* rect = currentThemePanel->GetGameObject().GetComponent<engine::RectTransform>()) SnapTo(*rect);
    // The first pass makes the count 1 and keeps the request; the second makes it 2 and ends it.
    if (++refreshCount > 1) needRefresh = false;
}

void SelectionScreen2::SnapTo(engine::RectTransform& target) {
    // Layout resolves on demand here, so the target's anchored position is already current.
    const engine::Vector2 at = target.anchoredPosition;
    // The content moves opposite to the entry's own position: an entry at y -300 asks for content
    // at y 300.
    const engine::Vector3 local{-at.x, -at.y, 0};
    if (themesScrollableContent) {
        // The scroll view keeps its content inside its range, so the last entries rest at the bottom.
        const float range = themesScrollRect ? themesScrollRect->ScrollRange() : std::max(0.0f, local.y);
        themesScrollableContent->anchoredPosition = {local.x, std::clamp(local.y, 0.0f, range)};
    }
    // Logs the wanted position, before it was limited to the range.
    Log::InfoText("Snapping LP to " + engine::ToText(local));
}

// Changes visibility only; whether the button can be pressed is up to ApplyStartState.
void SelectionScreen2::ShowStartButton() {
    if (StartButton) StartButton->GetGameObject().SetActive(true);
}

// No theme listed for the board, nothing to start: Start stays visible but cannot be pressed,
// and a line says why.
void SelectionScreen2::ApplyStartState() {
    // A theme that still has to be downloaded counts as playable here, so Start can be pressed and
    // HoldStart can explain the wait. This has to run after each change of activeThemeId.
    const bool playable = !activeThemeId.empty();
    if (StartButton) StartButton->interactable = playable;
    if (NoThemeText) NoThemeText->GetGameObject().SetActive(!playable);
}

void SelectionScreen2::OnClickBack() {
    // Only the shown, top screen goes back; a tap during its slide out does nothing.
    if (!screenManager || screenManager->Top() != this) return;
    screenManager->Pop();
    GameState::Current().State = GameState::GameStates::MainMenu;
    // Opened by play again, the selection was alone on the stack: the main menu comes back.
    if (!screenManager->Top()) screenManager->PushMainMenu();
    // Comes last, when the game state already reads MainMenu and the screen stack is settled.
    if (auto* audio = GetScene().FindObjectOfType<AudioManager>(true)) audio->AdjustMusic();
}

}  // namespace tilvo
