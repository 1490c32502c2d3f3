#include "app/InterfaceEffects.h"

#include "app/ClickBinding.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/RectTransform.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "persistence/SaveManager.h"
#include "ui/BaseScreen.h"
#include "ui/ButtonFx.h"
#include "ui/DialogManager.h"
#include "ui/SafeAreaAdjust.h"
#include "ui/ScreenManager.h"
#include "ui/TweenImage.h"

#include <string_view>
#include <utility>
#include <vector>

namespace tilvo {

using namespace engine;

namespace {
std::vector<Button*> ButtonsBoundTo(const Scene& scene, std::string_view handler) {
    std::vector<Button*> out;
    for (ClickBinding* binding : scene.FindObjectsOfType<ClickBinding>(true))
        if (binding->handler == handler)
            if (auto* button = binding->GetGameObject().GetComponent<Button>()) out.push_back(button);
    return out;
}

// Dialogs are built from their templates when they open; their buttons get the effects then.
Scene::Template WithButtonFx(Scene::Template objectTemplate) {
    return [objectTemplate = std::move(objectTemplate)](Scene& scene, Transform* parent) -> GameObject& {
        GameObject& dialog = objectTemplate(scene, parent);
        AddButtonFxUnder(dialog);
        return dialog;
    };
}

bool Stretched(const RectTransform& rect) {
    return rect.anchorMin == Vector2(0, 0) && rect.anchorMax == Vector2(1, 1) && rect.sizeDelta == Vector2(0, 0);
}

// A full-screen panel is fitted into the safe area unless something on its way up to the
// canvas does that already (a canvas laid out in the safe area would otherwise take the
// insets off twice). Panels of a fixed size stay as laid out.
void FitIntoSafeArea(RectTransform& panel) {
    if (!Stretched(panel)) return;
    for (const GameObject* o = &panel.GetGameObject(); o; o = o->Parent()) {
        if (o->GetComponent<SafeAreaAdjust>()) return;
        if (const auto* canvas = o->GetComponent<Canvas>()) {
            if (canvas->useSafeArea) return;
            break;
        }
    }
    panel.GetGameObject().AddComponent<SafeAreaAdjust>();
}

constexpr float PlayWobble = 0.15f;

bool HasPlayedBefore() {
    const UserData* user = SaveManager::Current().GetRemoteData().User.get();
    return user && user->gameStats && !user->gameStats->Stats.empty();
}
}  // namespace

void AddButtonFx(Button& button) {
    GameObject& o = button.GetGameObject();
    if (o.GetComponent<ButtonFx>()) return;
    auto& fx = o.AddComponent<ButtonFx>();
    fx.button = &button;
    const auto handle = fx.GetHandleAs<ButtonFx>();
    button.onClick.AddListener([handle] {
        if (ButtonFx* target = handle.Get()) target->Press();
    });
}

void AddButtonFxUnder(GameObject& root) {
    std::vector<Button*> buttons;
    root.GetComponentsInChildren(buttons, true);
    for (Button* button : buttons) AddButtonFx(*button);
}

void ComposeInterfaceEffects(Scene& scene) {
    for (std::size_t i = 0; i < scene.RootCount(); ++i) AddButtonFxUnder(scene.Root(i));
    if (auto* dialogs = scene.FindObjectOfType<DialogManager>(true)) {
        if (dialogs->MsgboxTemplate) dialogs->MsgboxTemplate = WithButtonFx(dialogs->MsgboxTemplate);
        if (dialogs->YNDialogTemplate) dialogs->YNDialogTemplate = WithButtonFx(dialogs->YNDialogTemplate);
    }

    // The screens sit on the screen manager's object (it picks them up only at Awake).
    BaseScreen* options = nullptr;
    if (ScreenManager* screens = scene.FindObjectOfType<ScreenManager>(true)) {
        for (const auto& component : screens->GetGameObject().Components()) {
            auto* screen = dynamic_cast<BaseScreen*>(component.get());
            if (!screen) continue;
            if (screen->UIPanel) FitIntoSafeArea(*screen->UIPanel);
            if (screen->ClassName() == "OptionsScreen") options = screen;
        }
    }

    // A first game is one tap away: Play wobbles until it is pressed, within the gap to the
    // buttons around it (its commands sit a sixth of its height away, or more).
    if (!HasPlayedBefore()) {
        for (Button* play : ButtonsBoundTo(scene, "OnClickMainMenuPlay")) {
            auto* fx = play->GetGameObject().GetComponent<ButtonFx>();
            if (!fx) continue;
            fx->highlightStrength = PlayWobble;
            fx->Highlight();
            // Added after the press effect, so the squeeze starts from scale 1 (it reads its
            // start once the frame's tweens run).
            const auto handle = fx->GetHandleAs<ButtonFx>();
            play->onClick.AddListener([handle] {
                if (ButtonFx* target = handle.Get()) target->StopHighlight();
            });
        }
    }

    // The options' title rule fills in as the options slide in.
    if (options && options->UIScreen) {
        std::vector<TweenImage*> fills;
        options->UIScreen->GetComponentsInChildren(fills, true);
        for (Button* opener : ButtonsBoundTo(scene, "OnClickOptions")) {
            std::vector<Handle<TweenImage>> targets;
            for (TweenImage* fill : fills) targets.push_back(fill->GetHandleAs<TweenImage>());
            opener->onClick.AddListener([targets] {
                for (const auto& target : targets)
                    if (TweenImage* fill = target.Get()) fill->Test();
            });
        }
    }
}

}  // namespace tilvo
