// Shows, hides, scales, pauses and destroys the board object, and plays its game-over shake.
#pragma once

#include "engine/scene/GameObject.h"
#include "engine/scene/Handle.h"
#include "engine/scene/MathTypes.h"

#include <functional>

namespace tilvo {

class BoardInteraction {
public:
    using InteractionCallback = std::function<void()>;

    engine::GameObject* Board() const { return _board.Get(); }
    engine::Transform* BoardParent() const { return _boardParent; }
    void SetBoard(engine::GameObject* board) { _board = board ? board->GetHandle() : engine::Handle<engine::GameObject>(); }
    void SetBoardParent(engine::Transform* boardParent) { _boardParent = boardParent; }

    void StartGame(engine::Transform* boardParent, engine::GameObject& board);
    void EndGame();
    void Show();
    void Hide();
    void Pause();
    void Resume();
    void DestroyBoard();
    void ScaleBoard(const engine::Vector3& scale, float duration);
    void GameOverFx(InteractionCallback oncomplete);

    engine::Vector3 savedScale{0.5f, 0.5f, 0.5f};

private:
    engine::Handle<engine::GameObject> _board;
    engine::Transform* _boardParent = nullptr;
};

}  // namespace tilvo
