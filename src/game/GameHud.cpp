/*
 * Writes the game's counters and pop-up messages into labels authored in the scene, skipping those
 * that are null. Score changes and messages play out through tweens, which hold handles because a
 * label may be gone before they end. RememberMessagePosition has to run before the first
 * ShowMessage, since each message carries the remembered position along as its place to return to.
 */
#include "game/GameHud.h"

#include "backend/TilvoUtilities.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/RectTransform.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/TextLabel.h"
#include "game/MessagePlacement.h"

namespace tilvo {

namespace tweens = engine::Tweens;

namespace {
constexpr float MessageHold = 0.5f;
constexpr float ScoreCountDuration = 0.5f;
}  // namespace

void GameHud::RememberMessagePosition() {
    if (InGameMessage)
        if (auto* rect = InGameMessage->GetGameObject().GetComponent<engine::RectTransform>()) originalIGMPosition = rect->anchoredPosition;
}

void GameHud::Hide() {
    if (InGameUI) InGameUI->SetActive(false);
}

// The message goes off first, so one left from before does not reappear with the display.
void GameHud::Show() {
    if (InGameMessage) InGameMessage->GetGameObject().SetActive(false);
    if (InGameUI) InGameUI->SetActive(true);
}

void GameHud::ShowAttempts(int attempts) {
    if (AttemptsText) AttemptsText->SetText("Moves: " + std::to_string(attempts));
}

void GameHud::ShowMatches(int matches, int totalMatches) {
    if (MatchesText) MatchesText->SetText("Matches: " + std::to_string(matches) + "/" + std::to_string(totalMatches));
}

void GameHud::ShowScore(int old_score, int new_score) {
    if (!ScoreText) return;
    // One format for every score on screen: a continued game's score reads as the count does.
    if (old_score == new_score) {
        ScoreText->SetText(TilvoUtilities::FormatScore(new_score));
        return;
    }
    // Counts up over half a second, from 100 to 250 for example, looking the label up at each
    // step.
    auto label = ScoreText->GetHandleAs<engine::TextLabel>();
    tweens::Counter(old_score, new_score, ScoreCountDuration, [label](int value) {
        if (auto* text = label.Get()) text->SetText(TilvoUtilities::FormatScore(value));
    })->SetTarget(ScoreText->GetGameObject().GetHandle());
}

void GameHud::ShowTimeElapsed(float elapsedTime) {
    if (TimeElapsedText) TimeElapsedText->SetText("Time: " + TilvoUtilities::FormatElapsedTime(elapsedTime));
}

void GameHud::ShowMessage(const std::string& message) {
    if (!InGameMessage) return;
    InGameMessage->SetText(message);
    engine::GameObject& label = InGameMessage->GetGameObject();
    // Placed after the text is set and before the label is switched on, so it does not first show
    // in its old spot.
    if (auto* placement = label.GetComponent<MessagePlacement>()) placement->Place();
    label.SetActive(true);
    engine::Transform& transform = label.GetTransform();
    const auto handle = label.GetHandle();
    // Copied into the chain, which then needs nothing from this object: at the default 0.75 it
    // grows, holds 0.5 and shrinks, 2 seconds in all.
    const float step = IGADuration;
    const engine::Vector2 home = originalIGMPosition;
    // Each message runs its own chain; an earlier chain still ends by hiding the label.
    tweens::Scale(transform, 1.5f, step)->OnComplete([handle, step, home] {
        engine::GameObject* object = handle.Get();
        if (!object) return;
        tweens::Scale(object->GetTransform(), 1.0f, step)->SetDelay(MessageHold).OnComplete([handle, home] {
            engine::GameObject* done = handle.Get();
            if (!done) return;
            done->SetActive(false);
            // Sets x and y to exactly 1, wherever an overlapping chain had them, and keeps z.
            done->GetTransform().localScale = {1, 1, done->GetTransform().localScale.z};
            if (auto* rect = done->GetComponent<engine::RectTransform>()) rect->anchoredPosition = home;
        });
    });
}

}  // namespace tilvo
