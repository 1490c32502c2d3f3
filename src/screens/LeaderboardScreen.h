// The backend's leaderboards, one board and theme at a time, opening on the player's last board,
// mode and theme: three type buttons (score, time, moves), previous/next over the themes valid
// for the board, and previous/next over the boards (keeping the theme where the board lists
// it). The board and mode shown are named, and the player's own row stands out. A fourth type,
// "Today", lists the day's daily deal of the board by score (its theme is the day's). A theme's three
// boards are fetched the first time it is shown on a board during a showing and kept until the
// board changes or the next push; a failed or empty fetch is not kept and is asked again when the
// theme returns.
#pragma once

#include "assets/BoardSO.h"
#include "backend/ApiData.h"
#include "engine/render/Texture.h"
#include "engine/scene/MathTypes.h"
#include "engine/scene/RectTransform.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/TextLabel.h"
#include "ui/BaseScreen.h"

#include <array>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tilvo {

class ThemeManager;

class LeaderboardScreen : public BaseScreen {
public:
    using Boards = std::array<ApiData::Leaderboard, 3>;  // score, time, moves

    // Authored with the scene.
    engine::TextLabel* Theme = nullptr;
    engine::TextLabel* BoardText = nullptr;  // the board and mode shown
    engine::Button* PrevBoardButton = nullptr;
    engine::Button* NextBoardButton = nullptr;
    std::vector<std::shared_ptr<BoardSO>> BoardOrder;  // the boards stepped through, in order; empty: the catalogue's
    engine::Button* PrevThemeButton = nullptr;
    engine::Button* NextThemeButton = nullptr;
    engine::Button* ScoreButton = nullptr;
    engine::Button* TimeButton = nullptr;
    engine::Button* MovesButton = nullptr;
    engine::Button* TodayButton = nullptr;
    engine::ScrollView* myScrollRect = nullptr;
    engine::RectTransform* scrollableContent = nullptr;  // its children are the rows
    engine::RectTransform* LBContent = nullptr;          // the list, shown with a leaderboard
    engine::RectTransform* LBError = nullptr;            // shown when no leaderboard could be fetched
    engine::Scene::Template itemTemplate;                // what the rows were authored from; none are made here
    engine::Color SelectedTypeColor{1, 1, 1, 1};
    engine::Color UnselectedTypeColor{0, 0, 0, 1};
    engine::Color EntryHighlightColor{1, 1, 1, 1};  // the player's own row
    engine::TexturePtr GuestPicture;                // avatar of rows without a picture (and until one arrives)
    ThemeManager* themeManager = nullptr;           // looked up at start-up

    static constexpr int MAX_ITEMS = 20;

    std::string currentBoard, currentMode, currentThemeId;
    int currentLBType = 0;
    std::vector<std::string> ActiveThemes;
    int themeIndex = 0;
    std::map<std::string, Boards> leaderboardMap;  // this showing's fetched boards (copies: a reply lives only for its call)

    std::string ClassName() const override { return "LeaderboardScreen"; }
    void CaptureAndAdjust() override;
    void PrePush() override;

    void OnClickScoreType() { OnTypeButtonClicked(0); }
    void OnClickTimeType() { OnTypeButtonClicked(1); }
    void OnClickMovesType() { OnTypeButtonClicked(2); }
    void OnClickTodayType() { OnTypeButtonClicked(TODAY); }
    // Opens on the day's daily leaderboard of `boardId` (the daily card's board).
    void ShowToday(const std::string& boardId);

    static constexpr int TODAY = 3;  // the type of the day's daily leaderboard
    void OnClickPrevTheme();
    void OnClickNextTheme();
    void OnClickPrevBoard() { StepBoard(-1); }
    void OnClickNextBoard() { StepBoard(+1); }

    // By value: the theme id often comes from ActiveThemes, which this rebuilds.
    void SwitchLeaderboard(std::string boardId, std::string mode, std::string themeId, int lbtype);
    void OnTypeButtonClicked(int lbType);
    void UpdateButtons();
    void ShowError();
    void ShowNoScores();  // the error panel, saying the theme has no results yet
    void PopulateLeaderboard(const ApiData::Leaderboard& leaderboard);

    // " 3." and 1234 / 83.52: the row texts of a rank and a value.
    static std::string FormatRank(int rank);
    static std::string FormatValue(float value);

protected:
    void LateUpdate() override;

private:
    void ColorTypeButtons(int lbType);
    std::vector<std::string> BoardIds() const;  // the boards stepped through, in order
    void StepBoard(int delta);                  // to the next board that lists a theme
    void Fetch(const std::string& boardId, const std::string& mode, const std::string& themeId);
    void OnBoardsArrived(const std::string& themeId, bool error, const ApiData::Leaderboard* scoreLB,
                         const ApiData::Leaderboard* timeLB, const ApiData::Leaderboard* moveLB);
    void FitContent(int rows);
    void ShowErrorPanel(bool noScores);
    void ShowDailyBoard();  // the day's list of the current board, fetched once a showing
    void OnDailyArrived(const std::string& boardId, bool error, const ApiData::Leaderboard* scoreLB);

    int _showing = 0;                  // counts pushes and board steps, so a reply for an earlier one is dropped
    std::vector<engine::Color> _rowColors;  // each row's colour as authored, given back when it is not the player's
    std::set<std::string> _inFlight;   // themes asked for in this showing and not answered yet
    std::vector<std::string> _rowPictures;  // the picture URL each row wants ("" for the guest picture)
    std::optional<std::string> _failureText;  // the error panel's authored message, once read
    std::map<std::string, ApiData::Leaderboard> _dailyMap;  // this showing's daily lists, by board
    std::set<std::string> _dailyInFlight;
};

}  // namespace tilvo
