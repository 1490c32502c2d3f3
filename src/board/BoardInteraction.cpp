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

void BoardInteraction::Pause() {
    if (auto* board = _board.Get()) savedScale = board->GetTransform().localScale;
    ScaleBoard({0, 0, 0}, 0.25f);
}

void BoardInteraction::Resume() { ScaleBoard(savedScale, 0.25f); }

void BoardInteraction::DestroyBoard() {
    if (auto* board = _board.Get()) board->GetScene().Destroy(*board);
}

void BoardInteraction::ScaleBoard(const engine::Vector3& scale, float duration) {
    if (auto* board = _board.Get()) tweens::Scale(board->GetTransform(), scale, duration);
}

void BoardInteraction::GameOverFx(InteractionCallback oncomplete) {
    engine::GameObject* board = _board.Get();
    if (!board) {
        if (oncomplete) oncomplete();
        return;
    }
    savedScale = board->GetTransform().localScale;
    auto sequence = tweens::NewSequence();
    sequence->Append(tweens::ShakeRotation(board->GetTransform(), 1.5f, engine::Vector3(90.0f), 10, 90.0f, true));
    sequence->Append(tweens::Scale(board->GetTransform(), 0.1f, 0.5f));
    sequence->OnComplete(std::move(oncomplete));
}

}  // namespace tilvo
