/*
 * Shows the score, time and move lists of one board and theme, and the day's list of a board.
 * SwitchLeaderboard sets what is on screen and shows a kept list or has Fetch ask for it;
 * OnBoardsArrived keeps the reply and PopulateLeaderboard writes it into the scene's rows. The
 * day's list takes a parallel path through ShowDailyBoard and OnDailyArrived, with its own map.
 * _showing numbers the period a request belongs to: raising it makes replies still on their way
 * count for nothing, so it goes up wherever leaderboardMap is cleared.
 */
#include "screens/LeaderboardScreen.h"

#include "assets/UrlCache.h"
#include "backend/DailyChallenge.h"
#include "backend/TilvoUser.h"
#include "backend/TilvoUtilities.h"
#include "ui/BoardCaption.h"
#include "engine/core/Log.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/UiImage.h"
#include "persistence/SaveManager.h"
#include "persistence/UserData.h"
#include "themes/ThemeManager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace tilvo {

using engine::Log;

namespace {
const UserData& Account() { return *SaveManager::Current().GetRemoteData().User; }

template <class T>
T* RowPart(engine::GameObject& row, const char* path) {
    engine::GameObject* part = row.Find(path);
    return part ? part->GetComponent<T>() : nullptr;
}
}  // namespace

std::string LeaderboardScreen::FormatRank(int rank) { return " " + std::to_string(rank) + "."; }

std::string LeaderboardScreen::FormatValue(float value) {
    char text[32];
    // Up to seven significant digits without trailing zeros: 12.5 stays "12.5", 42 reads "42", and
    // from ten million on an exponent appears, 12345678 giving "1.234568E+07".
    std::snprintf(text, sizeof text, "%.7G", static_cast<double>(value));
    return text;
}

void LeaderboardScreen::CaptureAndAdjust() {
    BaseScreen::CaptureAndAdjust();
    themeManager = GetScene().FindObjectOfType<ThemeManager>(true);
}

void LeaderboardScreen::PrePush() {
    BaseScreen::PrePush();
    // Lists are asked for anew at each showing. The number has to rise before SwitchLeaderboard
    // below, because Fetch stores it with the request to recognise the reply.
    ++_showing;
    leaderboardMap.clear();
    _inFlight.clear();
    _dailyMap.clear();
    _dailyInFlight.clear();
    ColorTypeButtons(0);
    const UserData& user = Account();
    SwitchLeaderboard(user.lastBoard, user.lastMode, user.lastThemeId, 0);
}

// The strings are taken by value because callers pass currentBoard and elements of ActiveThemes,
// and both are overwritten in here; a reference to a theme would dangle once ActiveThemes is
// replaced. lbtype picks the list to show: 0 for score, 1 for time, 2 for moves.
void LeaderboardScreen::SwitchLeaderboard(std::string boardId, std::string mode, std::string themeId, int lbtype) {
    currentBoard = boardId;
    currentMode = mode;
    currentThemeId = themeId;
    currentLBType = lbtype;
    Log::InfoText("LBSCREEN Switching to theme " + themeId);
    ActiveThemes = themeManager ? themeManager->GetValidThemes(boardId, mode) : std::vector<std::string>{};
    const auto found = std::find(ActiveThemes.begin(), ActiveThemes.end(), themeId);
    if (found == ActiveThemes.end()) {
        Log::WarningText("LBSCREEN Unexpceted: " + themeId + " NOT found!");
        return;
    }
    themeIndex = static_cast<int>(found - ActiveThemes.begin());
    // themeManager needs no test from here on: without it ActiveThemes is empty and the search
    // above has already returned.
    if (Theme) Theme->SetText(themeManager->GetThemeName(themeId).value_or(""));
    if (BoardText) BoardText->SetText(BoardCaption::Of(themeManager->boards.get(), boardId, mode));
    UpdateButtons();
    if (const auto kept = leaderboardMap.find(themeId); kept != leaderboardMap.end()) {
        if (lbtype >= 0 && lbtype < 3) PopulateLeaderboard(kept->second[static_cast<size_t>(lbtype)]);
        return;
    }
    Fetch(boardId, mode, themeId);
}

void LeaderboardScreen::Fetch(const std::string& boardId, const std::string& mode, const std::string& themeId) {
    // One request per theme at a time: stepping away and back while it is out does not ask twice.
    if (!_inFlight.insert(themeId).second) return;
    // The handle tells the reply whether the screen still exists, and the number below whether the
    // reply still belongs to what it shows.
    const auto self = GetHandleAs<LeaderboardScreen>();
    const int showing = _showing;
    TilvoUser::Current().GetLeaderboard(
        boardId, mode, themeId,
        [self, showing, themeId](bool error, const ApiData::Leaderboard* scoreLB, const ApiData::Leaderboard* timeLB,
                                 const ApiData::Leaderboard* moveLB) {
            LeaderboardScreen* screen = self.Get();
            // A reply to an earlier showing belongs to a map that was cleared since.
            if (!screen || screen->_showing != showing) return;
            screen->OnBoardsArrived(themeId, error, scoreLB, timeLB, moveLB);
        });
}

void LeaderboardScreen::OnBoardsArrived(const std::string& themeId, bool error, const ApiData::Leaderboard* scoreLB,
                                        const ApiData::Leaderboard* timeLB, const ApiData::Leaderboard* moveLB) {
    // Cleared before the outcome is looked at, so a theme whose request failed or came back
    // incomplete can be asked for again the next time it is chosen.
    _inFlight.erase(themeId);
    // Kept whichever theme is on screen; shown only when it is the one on screen, so a late reply
    // never replaces the list the player has stepped to.
    const bool onScreen = themeId == currentThemeId;
    if (error) {
        if (onScreen) ShowError();
        return;
    }
    // The three lists stand or fall together: if one is missing or empty nothing is kept, which
    // lets a kept entry be indexed by any of the three types without a further test.
    const bool complete = scoreLB && timeLB && moveLB && !scoreLB->entries.empty() && !timeLB->entries.empty() &&
                          !moveLB->entries.empty();
    if (!complete) {
        Log::WarningText("LBSCREEN Leaderboard data for " + themeId + " NOT found or EMPTY; skipping");
        if (onScreen) ShowNoScores();
        return;
    }
    Log::Info("LBSCREEN Score LB has {0} entries.", static_cast<int>(scoreLB->entries.size()));
    Log::Info("LBSCREEN Time LB has {0} entries.", static_cast<int>(timeLB->entries.size()));
    Log::Info("LBSCREEN Move LB has {0} entries.", static_cast<int>(moveLB->entries.size()));
    Boards& boards = leaderboardMap[themeId];
    boards = {*scoreLB, *timeLB, *moveLB};
    // The type chosen now, which the type buttons show, not the one when the request went out.
    if (onScreen && currentLBType >= 0 && currentLBType < 3) PopulateLeaderboard(boards[static_cast<size_t>(currentLBType)]);
}

std::vector<std::string> LeaderboardScreen::BoardIds() const {
    // As the selection offers them: smallest first.
    std::vector<std::shared_ptr<BoardSO>> boards = !BoardOrder.empty() ? BoardOrder
                                                   : themeManager && themeManager->boards ? themeManager->boards->Boards()
                                                                                           : std::vector<std::shared_ptr<BoardSO>>{};
    // A BoardOrder that is set is used as it is; otherwise boards are ordered by piece count, and
    // the stable sort leaves boards of equal size in their listed order.
    if (BoardOrder.empty())
        std::stable_sort(boards.begin(), boards.end(), [](const auto& a, const auto& b) { return a && b && a->PieceCount() < b->PieceCount(); });
    std::vector<std::string> ids;
    for (const auto& board : boards)
        if (board) ids.push_back(board->BoardId);
    return ids;
}

// delta is both the direction and the stride of the search. With boards A, B and C, A shown and B
// listing no theme in this mode, a delta of 1 skips B and lands on C. Nothing changes when no
// further board has a theme.
void LeaderboardScreen::StepBoard(int delta) {
    if (!themeManager) return;
    const std::vector<std::string> ids = BoardIds();
    const auto at = std::find(ids.begin(), ids.end(), currentBoard);
    if (at == ids.end()) return;
    // The next board that lists any theme, keeping the theme shown where that board lists it.
    for (auto i = (at - ids.begin()) + delta; i >= 0 && i < static_cast<std::ptrdiff_t>(ids.size()); i += delta) {
        const std::string& board = ids[static_cast<std::size_t>(i)];
        const std::vector<std::string> themes = themeManager->GetValidThemes(board, currentMode);
        if (themes.empty()) continue;
        const bool keeps = std::find(themes.begin(), themes.end(), currentThemeId) != themes.end();
        Log::InfoText("LBSCREEN Switching to board " + board);
        ++_showing;  // another board's lists: what is kept or on its way was for the last one
        // The map is keyed by theme alone, so an entry kept from the last board would be shown as
        // this board's scores for the same theme.
        leaderboardMap.clear();
        _inFlight.clear();
        // Read now, because SwitchLeaderboard sets the type back to 0. The day's list is chosen
        // after that call, so that its caption and locked theme buttons replace the ones just set.
        const bool today = currentLBType == TODAY;
        ColorTypeButtons(0);
        SwitchLeaderboard(board, currentMode, keeps ? currentThemeId : themes.front(), 0);
        if (today) OnTypeButtonClicked(TODAY);  // the day's list of the next board
        return;
    }
}

void LeaderboardScreen::UpdateButtons() {
    if (themeManager) {
        // Looks both ways for a board with a theme, as StepBoard does, so a board button is
        // enabled only when stepping that way leads somewhere. A current board that is not in the
        // list leaves both disabled.
        const std::vector<std::string> ids = BoardIds();
        const auto at = std::find(ids.begin(), ids.end(), currentBoard);
        const auto lists = [&](std::ptrdiff_t i) { return !themeManager->GetValidThemes(ids[static_cast<std::size_t>(i)], currentMode).empty(); };
        bool before = false, after = false;
        if (at != ids.end()) {
            const auto index = at - ids.begin();
            for (auto i = index - 1; i >= 0 && !before; --i) before = lists(i);
            for (auto i = index + 1; i < static_cast<std::ptrdiff_t>(ids.size()) && !after; ++i) after = lists(i);
        }
        if (PrevBoardButton) PrevBoardButton->interactable = before;
        if (NextBoardButton) NextBoardButton->interactable = after;
    }
    const bool prev = themeIndex > 0;
    Log::InfoText(prev ? "LBSCREEN Enabling PREV" : "LBSCREEN Disabling PREV");
    // Interactable carries "enabled" too: a disabled Selectable would drop its disabled tint.
    if (PrevThemeButton) PrevThemeButton->interactable = prev;
    // The size becomes an int before 1 is taken off, so an empty list gives -1 instead of wrapping
    // round to a huge number. With three themes, index 1 allows a step and index 2 does not.
    const bool next = themeIndex < static_cast<int>(ActiveThemes.size()) - 1;
    Log::InfoText(next ? "LBSCREEN Enabling NEXT" : "LBSCREEN Disabling NEXT");
    if (NextThemeButton) NextThemeButton->interactable = next;
}

// On the board shown: the player's last one until they step to another.
void LeaderboardScreen::OnClickPrevTheme() {
    if (themeIndex <= 0 || themeIndex > static_cast<int>(ActiveThemes.size())) return;
    ColorTypeButtons(0);
    SwitchLeaderboard(currentBoard, currentMode, ActiveThemes[static_cast<size_t>(themeIndex - 1)], 0);
}

void LeaderboardScreen::OnClickNextTheme() {
    if (themeIndex < 0 || themeIndex >= static_cast<int>(ActiveThemes.size()) - 1) return;
    ColorTypeButtons(0);
    SwitchLeaderboard(currentBoard, currentMode, ActiveThemes[static_cast<size_t>(themeIndex + 1)], 0);
}

void LeaderboardScreen::OnTypeButtonClicked(int lbType) {
    Log::Info("Type {0}", lbType);
    if (lbType < 0 || lbType > TODAY) {
        Log::Warning("LBSCREEN Unrecognized Leaderboard Type {0}; Ignoring...", lbType);
        return;
    }
    ColorTypeButtons(lbType);
    // Taken before currentLBType changes, which in turn has to be set before ShowDailyBoard,
    // because a reply for the day's list is shown only while the type is TODAY.
    const bool wasToday = currentLBType == TODAY;
    currentLBType = lbType;
    if (lbType == TODAY) {
        ShowDailyBoard();
        return;
    }
    if (wasToday) {
        // Back from the day's list: the theme shown before it, with its steps.
        SwitchLeaderboard(currentBoard, currentMode, currentThemeId, lbType);
        return;
    }
    // With nothing kept yet the click only records the type; OnBoardsArrived then shows the list
    // of that type when the reply comes.
    if (const auto kept = leaderboardMap.find(currentThemeId); kept != leaderboardMap.end())
        PopulateLeaderboard(kept->second[static_cast<size_t>(lbType)]);
}

void LeaderboardScreen::ShowToday(const std::string& boardId) {
    if (boardId != currentBoard && themeManager) {
        const std::vector<std::string> themes = themeManager->GetValidThemes(boardId, currentMode);
        const bool keeps = std::find(themes.begin(), themes.end(), currentThemeId) != themes.end();
        ++_showing;
        leaderboardMap.clear();
        _inFlight.clear();
        ColorTypeButtons(0);
        if (!themes.empty()) {
            SwitchLeaderboard(boardId, currentMode, keeps ? currentThemeId : themes.front(), 0);
        } else {
            // A board that lists no theme has nothing for SwitchLeaderboard to show, but the day's
            // list is looked up by currentBoard, so that must still change.
            currentBoard = boardId;
        }
    }
    OnTypeButtonClicked(TODAY);
}

void LeaderboardScreen::ShowDailyBoard() {
    const std::string date = DailyChallenge::Today();
    // Without a deal the theme title stays empty, but the list is still shown or asked for, since
    // it is found by board and date alone.
    const std::optional<DailyChallenge::Deal> deal = DailyChallenge::Current().DealFor(date, currentBoard);
    Log::InfoText("LBSCREEN Switching to the daily board " + currentBoard + " of " + date);
    // The day's theme is fixed: no theme steps on this list.
    const std::string themeId = deal ? deal->themeId : "";
    if (Theme) Theme->SetText(themeManager && !themeId.empty() ? themeManager->GetThemeName(themeId).value_or(themeId) : "");
    if (BoardText) BoardText->SetText(BoardCaption::Of(themeManager ? themeManager->boards.get() : nullptr, currentBoard, "Today"));
    if (PrevThemeButton) PrevThemeButton->interactable = false;
    if (NextThemeButton) NextThemeButton->interactable = false;
    if (const auto kept = _dailyMap.find(currentBoard); kept != _dailyMap.end()) {
        PopulateLeaderboard(kept->second);
        return;
    }
    if (!_dailyInFlight.insert(currentBoard).second) return;
    const auto self = GetHandleAs<LeaderboardScreen>();
    const int showing = _showing;
    const std::string board = currentBoard;
    TilvoUser::Current().GetDailyLeaderboard(
        board, date, [self, showing, board](bool error, const ApiData::Leaderboard* scoreLB, const ApiData::Leaderboard*, const ApiData::Leaderboard*) {
            LeaderboardScreen* screen = self.Get();
            if (!screen || screen->_showing != showing) return;
            screen->OnDailyArrived(board, error, scoreLB);
        });
}

// Works like OnBoardsArrived, but only the score list is used, and an empty one is an ordinary
// outcome rather than an error. Neither an error nor an empty list is kept, so a later visit asks
// again.
void LeaderboardScreen::OnDailyArrived(const std::string& boardId, bool error, const ApiData::Leaderboard* scoreLB) {
    _dailyInFlight.erase(boardId);
    const bool onScreen = currentLBType == TODAY && boardId == currentBoard;
    if (error || !scoreLB) {
        if (onScreen) ShowError();
        return;
    }
    if (scoreLB->entries.empty()) {
        Log::WarningText("LBSCREEN No daily results today for " + boardId);
        if (onScreen) ShowErrorPanel(true);
        return;
    }
    Log::Info("LBSCREEN Daily LB has {0} entries.", static_cast<int>(scoreLB->entries.size()));
    ApiData::Leaderboard& kept = _dailyMap[boardId];
    kept = *scoreLB;
    // The kept copy's type decides how PopulateLeaderboard formats its values: TODAY makes them
    // read as scores.
    kept.lbType = TODAY;
    if (onScreen) PopulateLeaderboard(kept);
}

void LeaderboardScreen::ColorTypeButtons(int lbType) {
    // In the order of the type numbers, so a button's index is compared directly with lbType.
    engine::Button* buttons[] = {ScoreButton, TimeButton, MovesButton, TodayButton};
    for (int i = 0; i < 4; ++i) {
        if (!buttons[i]) continue;
        const engine::Color color = i == lbType ? SelectedTypeColor : UnselectedTypeColor;
        buttons[i]->SetBaseColor(color);
        // Before the first showing the buttons have not woken yet and take their base colour
        // from the graphic when they do, so the graphic carries the untinted colour.
        if (buttons[i]->targetGraphic) buttons[i]->targetGraphic->color = color;
    }
}

void LeaderboardScreen::ShowError() { ShowErrorPanel(false); }

void LeaderboardScreen::ShowNoScores() { ShowErrorPanel(true); }

void LeaderboardScreen::ShowErrorPanel(bool noScores) {
    if (LBContent) LBContent->GetGameObject().SetActive(false);
    if (!LBError) return;
    // A theme nobody has finished yet is no failure: the same panel says so instead.
    if (engine::GameObject* message = LBError->GetGameObject().Find("Message")) {
        if (auto* label = message->GetComponent<engine::TextLabel>()) {
            // Remembers the panel's own text the first time, before it is replaced, so that a real
            // failure after a "no scores" message can show it again.
            if (!_failureText) _failureText = label->Text();
            const char* none = currentLBType == TODAY ? "No daily results yet today." : "No scores yet for this theme.";
            label->SetText(noScores ? std::string(none) : *_failureText);
        }
    }
    LBError->GetGameObject().SetActive(true);
}

void LeaderboardScreen::PopulateLeaderboard(const ApiData::Leaderboard& leaderboard) {
    if (LBError) LBError->GetGameObject().SetActive(false);
    if (LBContent) LBContent->GetGameObject().SetActive(true);
    if (!scrollableContent) return;
    engine::GameObject& content = scrollableContent->GetGameObject();
    // The scene's rows are reused, not created, so their number caps the entries shown: with 10
    // rows, a list of 12 loses its last two.
    const int rows = static_cast<int>(content.ChildCount());
    _rowPictures.assign(static_cast<size_t>(rows), "");
    // Captured at the first fill, while no row is highlighted yet, and again only if the number of
    // rows changes; taking the colours at each fill would save the highlight as a row's own
    // colour. A row without an image still gets an entry, so that the indices match.
    if (_rowColors.size() != static_cast<size_t>(rows)) {
        _rowColors.clear();
        for (int i = 0; i < rows; ++i) {
            const auto* image = content.Child(static_cast<size_t>(i)).GetComponent<engine::UiImage>();
            _rowColors.push_back(image ? image->color : engine::Color{0, 0, 0, 0});
        }
    }
    const std::string& ownId = Account().LocalId;
    int shown = 0;
    for (const ApiData::LeaderboardEntry& entry : leaderboard.entries) {
        if (shown >= rows) {
            Log::Warning("LBSCREEN Leaderboard has too many entries {0}; Ignoring...", shown);
            break;
        }
        engine::GameObject& row = content.Child(static_cast<size_t>(shown));
        row.SetActive(true);
        if (auto* rank = RowPart<engine::TextLabel>(row, "Panel/Rank")) rank->SetText(FormatRank(entry.rank));
        // Other players' rows carry no local id, so an empty id is never the player's own.
        const bool own = !entry.localId.empty() && entry.localId == ownId;
        if (auto* image = row.GetComponent<engine::UiImage>()) image->color = own ? EntryHighlightColor : _rowColors[static_cast<size_t>(shown)];
        // The rfind at position 0 tests for the prefix "guest": the player's own row reads "YOU"
        // only while the name begins that way, and a different name is shown as it is.
        const std::string name = own && entry.player.rfind("guest", 0) == 0 ? "YOU" : entry.player;
        if (auto* avatar = RowPart<engine::UiImage>(row, "Panel/Avatar")) {
            avatar->texture = GuestPicture;
            avatar->defaultTexture = GuestPicture;  // while a picture by URL is on its way, and when it fails
            if (!entry.pictureUrl.empty()) {
                // Recorded before the picture is asked for, so LateUpdate can tell which picture
                // this row should have as soon as one appears.
                _rowPictures[static_cast<size_t>(shown)] = entry.pictureUrl;
                RetrievePictureData(avatar, entry.pictureUrl);
            }
        }
        if (auto* label = RowPart<engine::TextLabel>(row, "Panel/Name")) label->SetText(name);
        // A score reads as it does everywhere else; times and moves in the general format.
        const bool score = leaderboard.lbType == 0 || leaderboard.lbType == TODAY;
        const std::string shownValue = score ? TilvoUtilities::FormatScore(std::llround(entry.value)) : FormatValue(entry.value);
        if (auto* value = RowPart<engine::TextLabel>(row, "Panel/Value")) value->SetText(shownValue);
        ++shown;
    }
    // Rows beyond this list may still hold entries of a longer one, so they are switched off.
    for (int i = shown; i < rows; ++i) content.Child(static_cast<size_t>(i)).SetActive(false);
    FitContent(shown);
}

void LeaderboardScreen::FitContent(int rows) {
    // The scroll range follows the rows in use: the content ends below the last active row
    // (rows hang from the content's top edge).
    float bottom = 0;
    engine::GameObject& content = scrollableContent->GetGameObject();
    for (int i = 0; i < rows; ++i) {
        // Measures from the content's top to the row's lower edge: a row at y -150, 100 high with
        // a pivot of 0.5, ends at 150 + 50 = 200. The largest value counts, and no rows give a
        // height of 0.
        if (auto* rect = content.Child(static_cast<size_t>(i)).GetComponent<engine::RectTransform>())
            bottom = std::max(bottom, -rect->anchoredPosition.y + rect->sizeDelta.y * rect->pivot.y);
    }
    scrollableContent->sizeDelta.y = bottom;
    scrollableContent->anchoredPosition.y = 0;
    if (myScrollRect) myScrollRect->SetVerticalNormalizedPosition(1);
}

void LeaderboardScreen::LateUpdate() {
    // A picture that arrives after its row moved on to another entry must not stay there.
    if (!scrollableContent || !UIScreen || !UIScreen->ActiveSelf()) return;
    engine::GameObject& content = scrollableContent->GetGameObject();
    // _rowPictures is empty until the first fill, so the smaller of the two counts is used.
    const size_t rows = std::min(content.ChildCount(), _rowPictures.size());
    for (size_t i = 0; i < rows; ++i) {
        engine::GameObject& row = content.Child(i);
        if (!row.ActiveSelf()) continue;
        auto* avatar = RowPart<engine::UiImage>(row, "Panel/Avatar");
        if (!avatar || !avatar->texture || avatar->texture == GuestPicture) continue;
        const std::string& url = _rowPictures[i];
        const UrlCache::CacheEntry* wanted = url.empty() || !urlCache ? nullptr : urlCache->Find(url);
        // A texture stays only if the cache holds it under this row's own URL. Otherwise a row
        // waiting for a picture goes to null, with the guest picture as its default, and a row
        // without a URL goes back to the guest picture.
        if (!wanted || wanted->texture != avatar->texture) avatar->texture = url.empty() ? GuestPicture : nullptr;
    }
}

}  // namespace tilvo
