/*
 * Runs a board object through a game: shown and grown in at the start, shrunk to nothing on pause,
 * grown back on resume, destroyed at the end. Pause and GameOverFx first store in savedScale the
 * size the board should count as having, and StartGame and Resume scale back to it. The board is
 * held by handle and looked up again on use, so calls made after it is gone leave it alone.
 */
#include "board/BoardInteraction.h"

#include "engine/scene/Scene.h"
#include "engine/tween/Tweens.h"

namespace tilvo {

namespace tweens = engine::Tweens;

void BoardInteraction::StartGame(engine::Transform* boardParent, engine::GameObject& board) {
    _boardParent = boardParent;
    _board = board.GetHandle();
    Show();
    ScaleBoard(savedScale, 1.0f);
}

void BoardInteraction::EndGame() {
    DestroyBoard();
    Hide();
}

void BoardInteraction::Show() {
    if (_boardParent) _boardParent->GetGameObject().SetActive(true);
}

void BoardInteraction::Hide() {
    if (_boardParent) _boardParent->GetGameObject().SetActive(false);
}

// During a scaling localScale is a passing value, so the scale being headed for is taken instead:
// halfway from 0 to 0.5 this gives 0.5.
engine::Vector3 BoardInteraction::RestingScale() const {
    if (_scaling && _scaling->IsActive()) return _scalingTo;
    const engine::GameObject* board = _board.Get();
    return board ? board->GetTransform().localScale : savedScale;
}

void BoardInteraction::Pause() {
    // Paused while it still grows in, the board keeps the scale it was growing to.
    if (_board.Get()) savedScale = RestingScale();
    ScaleBoard({0, 0, 0}, 0.25f);
}

void BoardInteraction::Resume() { ScaleBoard(savedScale, 0.25f); }

void BoardInteraction::DestroyBoard() {
    if (auto* board = _board.Get()) board->GetScene().Destroy(*board);
}

void BoardInteraction::ScaleBoard(const engine::Vector3& scale, float duration) {
    // The last scaling wins: an earlier one still running would undo it when it ends later.
    if (_scaling) _scaling->Kill();
    _scaling.reset();
    auto* board = _board.Get();
    if (!board) return;
    _scaling = tweens::Scale(board->GetTransform(), scale, duration);
    _scalingTo = scale;
}

// Without a board the callback runs at once, so a caller waiting for it still goes on. Otherwise
// it runs after the shake and the half-second shrink to 0.1 that follows it.
void BoardInteraction::GameOverFx(InteractionCallback oncomplete) {
    engine::GameObject* board = _board.Get();
    if (!board) {
        if (oncomplete) oncomplete();
        return;
    }
    savedScale = RestingScale();
    auto sequence = tweens::NewSequence();
    sequence->Append(tweens::ShakeRotation(board->GetTransform(), 1.5f, engine::Vector3(90.0f), 10, 90.0f, true));
    sequence->Append(tweens::Scale(board->GetTransform(), 0.1f, 0.5f));
    sequence->OnComplete(std::move(oncomplete));
}

}  // namespace tilvo
