// Shows, hides, scales, pauses and destroys the board object, and plays its game-over shake.
#pragma once

#include "engine/scene/GameObject.h"
#include "engine/scene/Handle.h"
#include "engine/scene/MathTypes.h"
#include "engine/tween/Tween.h"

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
    engine::Vector3 RestingScale() const;  // where the running scaling ends, else the board's scale

    engine::Handle<engine::GameObject> _board;
    engine::TweenPtr _scaling;  // the last ScaleBoard's tween
    engine::Vector3 _scalingTo{0, 0, 0};
    engine::Transform* _boardParent = nullptr;
};

}  // namespace tilvo
