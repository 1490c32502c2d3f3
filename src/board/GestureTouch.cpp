/*
 * Listens for taps and raises OnPieceSelected with the piece that was hit. Start builds the
 * recogniser and registers it with the current gesture system; its updates reach
 * TapGestureCallback, which raycasts at the tap's focus point once the tap has ended.
 */
#include "board/GestureTouch.h"

#include "engine/core/Log.h"
#include "engine/events/EventSystem.h"
#include "engine/gestures/GestureSystem.h"
#include "engine/scene/GameObject.h"

namespace tilvo {

using engine::GestureRecognizer;

GestureTouch::GestureTouch() = default;

GestureTouch::~GestureTouch() = default;

void GestureTouch::Start() {
    tapGesture = std::make_unique<engine::TapGestureRecognizer>();
    tapGesture->MaximumNumberOfTouchesToTrack = 10;
    tapGesture->AddStateUpdated([this](GestureRecognizer& gesture) { TapGestureCallback(gesture); });
    if (auto* system = engine::GestureSystem::Current()) system->Register(*tapGesture);
}

void GestureTouch::OnDestroy() {
    // Unregistering takes the live recogniser, so it must come before the reset.
    if (tapGesture)
        if (auto* system = engine::GestureSystem::Current()) system->Unregister(*tapGesture);
    tapGesture.reset();
}

void GestureTouch::TapGestureCallback(GestureRecognizer& gesture) {
    if (gesture.GetState() != GestureRecognizer::State::Ended) return;
    auto* events = engine::EventSystem::Current();
    if (!events) return;
    raycast.clear();
    events->RaycastAll({gesture.FocusX(), gesture.FocusY()}, raycast);
    for (const auto& result : raycast) {
        engine::GameObject* object = result.gameObject.Get();
        // Hits that are gone or carry another tag are passed over, so an untagged object listed
        // first does not block a piece listed after it.
        if (!object || !object->CompareTag("PIECE")) continue;
        engine::Log::InfoText("TAP ON PIECE " + object->Name());
        if (OnPieceSelected) OnPieceSelected->Raise(*object);
        return;
    }
}

}  // namespace tilvo
