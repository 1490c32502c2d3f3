/*
 * Each frame LateUpdate works out which of the two marks belong on screen and hands the list to
 * Arrange, which stacks them and places the panel. Start loads the stored done flags; Dismiss sets
 * them in memory and in the comfort settings, also when LateUpdate sees that the player has done
 * what a mark says. Both checks measure from the orbit angles and move count taken when the board
 * appeared.
 */
#include "game/CoachMarks.h"

#include "camera/GesturePanOrbit.h"
#include "engine/core/Log.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/InterfaceRect.h"
#include "game/GameManager.h"
#include "game/MessagePlacement.h"
#include "model/GameData.h"
#include "model/GameState.h"
#include "model/GameStatsData.h"
#include "persistence/ComfortSettings.h"
#include "persistence/SaveManager.h"
#include "persistence/UserData.h"
#include "ui/DialogManager.h"
#include "ui/ScreenManager.h"

#include <algorithm>
#include <cmath>

namespace tilvo {

using engine::Log;
using engine::Rect;
using engine::Vector2;

void CoachMarks::Start() {
    if (Folder.empty()) Folder = SaveManager::GetConfigFolder();
    const ComfortSettings comfort = ComfortSettings::Load(Folder);
    _turnDone = comfort.turnHintDone;
    _pairDone = comfort.pairHintDone;
    if (Panel) Panel->GetGameObject().SetActive(false);
}

bool CoachMarks::Done(Mark mark) const { return mark == Mark::Turn ? _turnDone : _pairDone; }

// Asks the hierarchy, since LateUpdate hides marks by switching off the panel and leaves their own
// flags on.
bool CoachMarks::Shown(Mark mark) const {
    const engine::GameObject* o = mark == Mark::Turn ? TurnMark : PairMark;
    return o && o->ActiveInHierarchy();
}

Rect CoachMarks::PanelOnScreen() const {
    if (!Panel || !Panel->GetGameObject().ActiveInHierarchy()) return {};
    return engine::InterfaceRect::Of(*Panel).screen;
}

// A second call for the same mark returns before it logs or writes the settings again.
void CoachMarks::Dismiss(Mark mark) {
    bool& done = mark == Mark::Turn ? _turnDone : _pairDone;
    if (done) return;
    done = true;
    Log::InfoText(mark == Mark::Turn ? "COACH The board was turned; its mark is done" : "COACH Two pieces were tapped; their mark is done");
    if (engine::GameObject* o = mark == Mark::Turn ? TurnMark : PairMark) o->SetActive(false);
    // The change touches this mark's flag only. The folder is looked up again in case Start has
    // not filled it yet.
    ComfortSettings::Update(Folder.empty() ? SaveManager::GetConfigFolder() : Folder, [mark](ComfortSettings& stored) {
        (mark == Mark::Turn ? stored.turnHintDone : stored.pairHintDone) = true;
    });
}

// The current game is already counted when its board is checked, so one start is allowed: 1
// started and 0 ended is a first game, 2 started or 1 abandoned is not. No statistics at all
// counts as new.
bool CoachMarks::FirstGame() const {
    const UserData* user = SaveManager::Current().GetRemoteData().User.get();
    if (!user || !user->gameStats) return true;
    std::int64_t started = 0, ended = 0;
    for (const GameStats& stats : user->gameStats->Stats) {
        started += stats.GamesStarted;
        ended += stats.GamesCompleted + stats.GamesAbandoned;
    }
    return started <= 1 && ended == 0;
}

// Running rules out menus, pause and the game over effect; then an open screen or any active child
// of the dialog canvas counts as covering the game.
bool CoachMarks::OverTheGame() const {
    if (GameState::Current().State != GameState::GameStates::Running || !Game) return false;
    const ScreenManager* screens = Game->screenManager;
    if (!screens) return true;
    if (screens->Top()) return false;
    if (const DialogManager* dialogs = screens->dialogManager; dialogs && dialogs->canvas) {
        const engine::GameObject& canvas = dialogs->canvas->GetGameObject();
        for (std::size_t i = 0; i < canvas.ChildCount(); ++i)
            if (canvas.Child(i).ActiveInHierarchy() && !canvas.Child(i).IsDestroyed()) return false;
    }
    return true;
}

void CoachMarks::LateUpdate() {
    if (!Game || !Panel) return;
    engine::GameObject* board = Game->GetBoardInteraction().Board();
    // Taken once per board, because the totals change under it: a finished game is counted as
    // ended while its board still stands.
    if (board != _board.Get()) {
        _board = board ? board->GetHandle() : engine::Handle<engine::GameObject>{};
        _shownFor = 0;
        if (board) {
            _firstGame = FirstGame();
            // The turn is measured from here with both axes added up: 7 degrees one way and 5 the
            // other reach the default 12.
            _turnFrom = Orbit ? Vector2(Orbit->XDegrees(), Orbit->YDegrees()) : Vector2(0, 0);
            const GameData* game = Game->GetGameData();
            // A game resumed at 5 moves keeps its pair mark until move 6.
            _movesFrom = game ? game->moves : 0;
        }
    }
    std::vector<engine::GameObject*> shown;
    if (board && _firstGame) {
        const bool over = OverTheGame();
        // Covered time does not count: options opened after 0.6 s leave 0.4 s of the default delay
        // to run.
        if (over) _shownFor += engine::Time::DeltaTime();
        // Done by doing: the board turned far enough (whatever turned it), a turn of two taps.
        if (Orbit && !_turnDone && std::abs(Orbit->XDegrees() - _turnFrom.x) + std::abs(Orbit->YDegrees() - _turnFrom.y) >= TurnDegrees)
            Dismiss(Mark::Turn);
        // The move count rises when a second piece opens, match or not, so a lone first tap
        // changes nothing.
        if (const GameData* game = Game->GetGameData(); game && !_pairDone && game->moves > _movesFrom) Dismiss(Mark::Pair);
        const bool message = Message && Message->ActiveInHierarchy();
        if (over && _shownFor >= Delay && !message) {
            if (!_turnDone && TurnMark) shown.push_back(TurnMark);
            if (!_pairDone && PairMark) shown.push_back(PairMark);
        }
    }
    engine::GameObject& panel = Panel->GetGameObject();
    if (shown.empty()) {
        if (panel.ActiveSelf()) panel.SetActive(false);
        _arranged.clear();
        return;
    }
    const Vector2 screen{static_cast<float>(engine::Screen::Width()), static_cast<float>(engine::Screen::Height())};
    // Laid out again only for another set of marks, a new screen size or a panel that was off.
    if (shown != _arranged || screen != _arrangedFor || !panel.ActiveSelf()) {
        _arranged = shown;
        _arrangedFor = screen;
        Arrange(shown);
    }
}

void CoachMarks::Arrange(const std::vector<engine::GameObject*>& shown) {
    engine::GameObject& panel = Panel->GetGameObject();
    for (engine::GameObject* mark : {TurnMark, PairMark})
        if (mark) mark->SetActive(std::find(shown.begin(), shown.end(), mark) != shown.end());
    // Stacked from the top, in the order they are listed.
    Vector2 size{0, 0};
    // The gap goes between marks only: heights 80 and 60 with a gap of 24 put the second at -104
    // and make the panel 164 high.
    for (engine::GameObject* mark : shown) {
        auto* rect = mark->GetComponent<engine::RectTransform>();
        if (!rect) continue;
        rect->anchorMin = rect->anchorMax = rect->pivot = {0.5f, 1};
        rect->anchoredPosition = {0, -(size.y > 0 ? size.y + Gap : 0)};
        size.y += (size.y > 0 ? Gap : 0) + rect->sizeDelta.y;
        size.x = std::max(size.x, rect->sizeDelta.x);
    }
    Panel->sizeDelta = size;
    // Without a canvas or a board rectangle the method stops below, and the panel shows where it
    // last was.
    panel.SetActive(true);

    const engine::Canvas* canvas = nullptr;
    for (const engine::GameObject* o = panel.Parent(); o && !canvas; o = o->Parent()) canvas = o->GetComponent<engine::Canvas>();
    const auto board = Board ? Board() : std::nullopt;
    if (!canvas || !board) return;
    const Vector2 screen{static_cast<float>(engine::Screen::Width()), static_cast<float>(engine::Screen::Height())};
    const Rect area = canvas->PixelRect(screen);
    // The floor keeps the division by scale below from dividing by zero.
    const float scale = std::max(1e-4f, canvas->ScaleFactor());
    const engine::ScreenArea safe = engine::Screen::SafeArea();
    const Rect safeArea{{static_cast<float>(safe.x), static_cast<float>(safe.y)}, {static_cast<float>(safe.width), static_cast<float>(safe.height)}};
    // The roomiest band beside the board; where none holds the marks, they are drawn smaller.
    const MessagePlacement::Band band =
        MessagePlacement::Choose(*board, safeArea, Keepout ? Keepout() : std::vector<Rect>{}, size * scale, 0.02f * std::min(screen.x, screen.y), 0.5f);
    // With the pivot in the middle, the position is the band's centre in interface units (540
    // pixels at scale 2 give 270), and a smaller drawn panel stays centred there.
    Panel->anchorMin = Panel->anchorMax = {0, 0};
    Panel->pivot = {0.5f, 0.5f};
    Panel->anchoredPosition = (band.rect.Center() - area.Min) / scale;
    panel.GetTransform().localScale = {band.fontScale, band.fontScale, 1};
}

}  // namespace tilvo
