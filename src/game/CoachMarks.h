// The first game's coach marks: "Drag to turn the cube" and "Tap two pieces to find a pair". They
// show in a player's first game (no other game started before it, none finished), over the
// running game only, until the player has done what each says: turned the board (a drag, or
// its keys), tapped two pieces. Done, a mark goes for good: the comfort settings remember it.
// A tap on a mark puts it away as well. They sit in the roomiest band beside the board, clear
// of the display, take no tap meant for the board, and step aside while a pop-up message shows.
#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/Handle.h"
#include "engine/scene/MathTypes.h"
#include "engine/scene/RectTransform.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

namespace tilvo {

class GameManager;
class GesturePanOrbit;

class CoachMarks : public engine::Component {
public:
    enum class Mark { Turn, Pair };

    // Authored with the scene.
    GameManager* Game = nullptr;
    GesturePanOrbit* Orbit = nullptr;
    engine::RectTransform* Panel = nullptr;  // holds the marks, stacked from its top
    engine::GameObject* TurnMark = nullptr;
    engine::GameObject* PairMark = nullptr;
    engine::GameObject* Message = nullptr;  // the pop-up message: the marks make way for it
    std::function<std::optional<engine::Rect>()> Board;  // where the board shows (pixels)
    std::function<std::vector<engine::Rect>()> Keepout;  // the display's bar and buttons (pixels)
    float TurnDegrees = 12;  // how far the board has to turn to count as turned
    float Gap = 24;          // interface units between two marks
    float Delay = 1.0f;      // seconds after the board appears: it has grown in
    std::filesystem::path Folder;  // where the comfort settings live; empty: the save manager's config folder

    void Dismiss(Mark mark);          // done: hidden now and never shown again
    bool Done(Mark mark) const;
    bool Shown(Mark mark) const;      // on screen now
    engine::Rect PanelOnScreen() const;  // pixels; empty while no mark shows

protected:
    void Start() override;
    void LateUpdate() override;  // after the frame's turns and messages

private:
    bool FirstGame() const;
    bool OverTheGame() const;  // the game runs with nothing over it
    void Arrange(const std::vector<engine::GameObject*>& shown);

    bool _turnDone = false, _pairDone = false;
    engine::Handle<engine::GameObject> _board;  // the board the current first-game check is for
    bool _firstGame = false;
    float _shownFor = 0;  // seconds since the board appeared
    engine::Vector2 _turnFrom{0, 0};  // the orbit's degrees when the board appeared
    std::int32_t _movesFrom = 0;
    std::vector<engine::GameObject*> _arranged;
    engine::Vector2 _arrangedFor{0, 0};  // the screen the panel was placed for
};

}  // namespace tilvo
