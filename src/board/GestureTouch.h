// Turns a completed tap into a piece selection: the first object tagged "PIECE" under the
// finger is announced through the piece-selected event.
#pragma once

#include "board/GameEvent.h"
#include "engine/events/RaycastResult.h"
#include "engine/gestures/TapGestureRecognizer.h"
#include "engine/scene/Component.h"

#include <memory>
#include <vector>

namespace tilvo {

class GestureTouch : public engine::Component {
public:
    GestureTouch();
    ~GestureTouch() override;

    std::shared_ptr<GameEvent> OnPieceSelected;
    std::unique_ptr<engine::TapGestureRecognizer> tapGesture;
    std::vector<engine::RaycastResult> raycast;

protected:
    void Start() override;
    void OnDestroy() override;

private:
    void TapGestureCallback(engine::GestureRecognizer& gesture);
};

}  // namespace tilvo
