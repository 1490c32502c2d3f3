#include "app/OptionsLayout.h"

#include "app/CompositionContext.h"
#include "app/ClickBinding.h"
#include "app/InterfaceStyle.h"
#include "audio/AudioManager.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Services.h"
#include "engine/scene/RectTransform.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/PerformanceReadouts.h"
#include "engine/ui/Slider.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UiImage.h"
#include "game/GameManager.h"
#include "screens/OptionsScreen.h"
#include "ui/RowLayout.h"
#include "ui/ScreenArrangement.h"
#include "ui/ScreenManager.h"
#include "ui/TweenImage.h"
#include "ui/VersionInfo.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tilvo {

using namespace engine;
using namespace style;

namespace {
const Color Subtle = Color{1, 1, 1, 0.08f};
constexpr float RowHeight = MinTouch;
constexpr float LabelWidth = 300;
constexpr float OffScreenY = -2800;  // below the tallest phone in portrait

// A slider row: its caption at the left, the slider filling the rest.
Slider& SliderRow(Scene& scene, Transform& parent, const std::string& name, const std::string& caption, float minValue, float maxValue) {
    GameObject& row = Element(scene, parent, name, {0, 0}, {880, RowHeight});
    TextLabel& label = MakeLabel(scene, row.GetTransform(), "Label", caption, BodySize, TextColor, false, {0, 0}, {LabelWidth, RowHeight});
    label.alignment = TextAlignment::Left;
    auto& labelRect = *label.GetGameObject().GetComponent<RectTransform>();
    labelRect.anchorMin = labelRect.anchorMax = labelRect.pivot = {0, 0.5f};
    Slider& slider = MakeSlider(scene, row.GetTransform(), "Slider", minValue, maxValue, {0, 0}, {0, 0});
    auto& sliderRect = *slider.GetGameObject().GetComponent<RectTransform>();
    sliderRect.anchorMin = {0, 0};
    sliderRect.anchorMax = {1, 1};
    sliderRect.pivot = {1, 0.5f};
    sliderRect.anchoredPosition = {-36, 0};  // the knob's half width stays inside the row
    sliderRect.sizeDelta = {-(LabelWidth + 36 + 36), 0};
    return slider;
}

// A button of the options that acts only while they are the top screen: a second tap on a
// screen already sliding out would otherwise pop the screen under it.
// The card and each element on it in the two arrangements, interface units.
struct Placement {
    Vector2 position{0, 0};
    Vector2 size{0, 0};
};
struct CardLayout {
    struct Entry {
        RectTransform* rect;  // on the card: it lives as long as the card's arrangement
        Placement portrait, landscape;
    };
    Placement portrait, landscape;  // the card itself
    float margin = 40;              // kept free around the card on each side
    std::vector<Entry> entries;
};

void Placed(CardLayout& layout, GameObject& o, Placement portrait, Placement landscape) {
    layout.entries.push_back({o.GetComponent<RectTransform>(), portrait, landscape});
}

// Places the card and its elements for the area's shape, and scales the card down where even
// that arrangement does not fit.
void ArrangeCard(const CardLayout& layout, RectTransform& card, Vector2 units) {
    const bool landscape = ScreenArrangement::IsLandscape(units);
    for (const CardLayout::Entry& e : layout.entries) {
        const Placement& p = landscape ? e.landscape : e.portrait;
        e.rect->anchoredPosition = p.position;
        e.rect->sizeDelta = p.size;
    }
    const Placement& self = landscape ? layout.landscape : layout.portrait;
    card.anchoredPosition = self.position;
    card.sizeDelta = self.size;
    // Off centre, the card needs its offset again on the other side.
    const Vector2 needed = card.sizeDelta + 2.0f * glm::abs(card.anchoredPosition);
    const Vector2 room = units - Vector2(2 * layout.margin, 2 * layout.margin);
    const float fit = std::min({1.0f, room.x / needed.x, room.y / needed.y});
    const float scale = std::max(fit, 0.1f);
    card.GetGameObject().GetTransform().localScale = {scale, scale, 1};
}
}  // namespace

OptionsScreen& ComposeOptionsScreen(const CompositionContext& context) {
    Scene& scene = context.scene;
    const GameScene& game = context.game;
    GameObject* canvas = scene.FindObject("ScreensCanvas");
    GameManager& manager = *game.gameManager;
    auto& screen = game.screenManager->GetGameObject().AddComponent<OptionsScreen>();

    // Root: dims the game or menu under it and takes every tap that misses the panel.
    GameObject& root = scene.CreateObject("OptionsScreenUI", canvas ? &canvas->GetTransform() : nullptr);
    root.AddComponent<RectTransform>().Stretch();
    root.AddComponent<CanvasGroup>();
    Fill(root, Backdrop, 0, true);
    // The panel is fitted into the safe area with every screen's (InterfaceEffects).
    GameObject& panel = scene.CreateObject("Panel", &root.GetTransform());
    auto& panelRect = panel.AddComponent<RectTransform>();
    panelRect.Stretch();
    panelRect.anchoredPosition = {0, OffScreenY};

    GameObject& card = MakePanel(scene, panel.GetTransform(), "Card", {0, 0}, {1000, 1700});
    GameObject& edge = *card.Parent();
    const auto cardLayout = std::make_shared<CardLayout>();
    CardLayout& layout = *cardLayout;
    // In landscape the panel sits below the in-game bar, so the paused game's counters stay readable.
    layout.portrait = {{0, 0}, {1000, 1720}};
    layout.landscape = {{0, -70}, {1780, 850}};
    // The face follows the edge's size: stretched inside it with the edge showing round it.
    auto& faceRect = *card.GetComponent<RectTransform>();
    faceRect.Stretch();
    faceRect.sizeDelta = {-8, -8};
    Transform& c = card.GetTransform();

    // Portrait: one column of rows under the title; landscape: three columns (sliders, readouts,
    // comfort) with the buttons below.
    TextLabel& title = MakeLabel(scene, c, "Title", "Options", TitleSize, TitleColor, true, {0, 0}, {900, 100});
    Placed(layout, title.GetGameObject(), {{0, 790}, {900, 100}}, {{0, 355}, {1500, 100}});
    GameObject& rule = Element(scene, c, "TitleRule", {0, 0}, {760, 6});
    UiImage& ruleImage = Fill(rule, TitleColor, 3, false);
    ruleImage.fillMethod = UiImage::FillMethod::Horizontal;
    Placed(layout, rule, {{0, 728}, {760, 6}}, {{0, 295}, {1100, 6}});
    auto& ruleFx = rule.AddComponent<TweenImage>();
    ruleFx.image = &ruleImage;
    ruleFx.tweenTime = 0.5f;
    ruleFx.beginColor = Color{TitleColor.r, TitleColor.g, TitleColor.b, 0.2f};
    ruleFx.endColor = TitleColor;
    ruleFx.easeType = Ease::OutQuad;

    constexpr float Pitch = RowHeight + 2;
    const Vector2 portraitRow{880, RowHeight}, landscapeRow{560, RowHeight};
    constexpr float Column = 590;  // landscape: the columns' centres at -Column, 0, Column
    auto row = [&](GameObject& object, int index, int column, int landscapeIndex) {
        Placed(layout, object, {{0, 650 - Pitch * static_cast<float>(index)}, portraitRow},
               {{Column * static_cast<float>(column - 1), 205 - 135 * static_cast<float>(landscapeIndex)}, landscapeRow});
    };

    // Sliders: the spin speed of the board and the two volumes.
    Slider& spin = SliderRow(scene, c, "SpinSpeed", "Spin speed", 1.0f, 15.0f);
    Slider& music = SliderRow(scene, c, "MusicVolume", "Music", 0.0f, 1.0f);
    Slider& effects = SliderRow(scene, c, "EffectsVolume", "Effects", 0.0f, 1.0f);
    row(*spin.GetGameObject().Parent(), 0, 0, 0);
    row(*music.GetGameObject().Parent(), 1, 0, 1);
    row(*effects.GetGameObject().Parent(), 2, 0, 2);

    GameObject& divider = Element(scene, c, "Divider", {0, 0}, {880, 3});
    Fill(divider, Subtle, 1, false);
    Placed(layout, divider, {{0, 650 - Pitch * 2.5f}, {880, 3}}, {{-Column * 0.5f, 70}, {3, 400}});

    // The performance readouts.
    Toggle& fps = MakeToggle(scene, c, "FrameRate", "Show frame rate", {0, 0}, portraitRow);
    Toggle& memory = MakeToggle(scene, c, "Memory", "Show memory use", {0, 0}, portraitRow);
    Toggle& device = MakeToggle(scene, c, "DeviceInfo", "Show device info", {0, 0}, portraitRow);
    row(fps.GetGameObject(), 3, 1, 0);
    row(memory.GetGameObject(), 4, 1, 1);
    row(device.GetGameObject(), 5, 1, 2);

    // Comfort: kept in their own file by the screen.
    Toggle& reduced = MakeToggle(scene, c, "ReducedMotion", "Reduced motion", {0, 0}, portraitRow);
    Toggle& larger = MakeToggle(scene, c, "LargerText", "Larger text", {0, 0}, portraitRow);
    Toggle& contrast = MakeToggle(scene, c, "HighContrast", "High-contrast backs", {0, 0}, portraitRow);
    row(reduced.GetGameObject(), 6, 2, 0);
    row(larger.GetGameObject(), 7, 2, 1);
    row(contrast.GetGameObject(), 8, 2, 2);

    // Close (or Resume) first and largest; quit and debug below it, side by side.
    Button& close = MakeButton(scene, c, "Close", "Close", Confirm, {0, 0}, {700, 140});
    Placed(layout, close.GetGameObject(), {{0, -580}, {700, 140}}, {{Column, -260}, {560, 150}});
    GameObject& secondary = Element(scene, c, "MoreButtons", {0, 0}, {880, ButtonHeight});
    secondary.AddComponent<RowLayout>().spacing = 40;
    Placed(layout, secondary, {{0, -730}, {880, ButtonHeight}}, {{-Column * 0.5f, -260}, {780, ButtonHeight}});
    Button& debug = MakeButton(scene, secondary.GetTransform(), "Debug", "Debug", Action, {0, 0}, {320, ButtonHeight});
    Button& quit = MakeButton(scene, secondary.GetTransform(), "Quit", "Quit game", Decline, {0, 0}, {400, ButtonHeight});

    TextLabel& version = MakeLabel(scene, c, "Version", "", CaptionSize * 0.85f, MutedText, false, {0, 0}, {600, 40});
    Placed(layout, version.GetGameObject(), {{0, -830}, {600, 40}}, {{0, -380}, {600, 40}});
    version.GetGameObject().AddComponent<VersionInfo>().VersionText = &version;

    auto& arrangement = edge.AddComponent<ScreenArrangement>();
    arrangement.area = &panelRect;
    arrangement.arrange = [cardLayout, &edgeRect = *edge.GetComponent<RectTransform>()](Vector2 units) { ArrangeCard(*cardLayout, edgeRect, units); };

    screen.UIScreen = &root;
    screen.UIPanel = &panelRect;
    screen.Audio = game.audioManager;
    screen.OrbitCamera = game.orbit;
    screen.SpinSpeed = &spin;
    screen.QuitGameButton = &quit;
    screen.Title = &title;
    screen.CloseButtonText = close.GetGameObject().FindChild("Text")->GetComponent<TextLabel>();
    screen.DebugButton = &debug;
    screen.FpsCounter = scene.FindObjectOfType<PerformanceReadouts>(true);
    screen.FpsToggle = &fps;
    screen.MemoryToggle = &memory;
    screen.DeviceInfoToggle = &device;
    screen.ReducedMotionToggle = &reduced;
    screen.LargerTextToggle = &larger;
    screen.HighContrastToggle = &contrast;
    screen.MainAction = &close;
    screen.BackAction = &close;

    // The audio manager fills the volume sliders from the settings and reads them back when the
    // options are saved; moving them changes what plays at once.
    if (AudioManager* audio = game.audioManager) {
        audio->MusicVolumeSlider = &music;
        audio->EffectsVolumeSlider = &effects;
    }
    music.onValueChanged.AddListener([](float volume) {
        if (auto* audio = Services::Get<AudioSystem>()) audio->SetPlaylistMasterVolume(volume);
    });
    effects.onValueChanged.AddListener([](float volume) {
        if (auto* audio = Services::Get<AudioSystem>()) audio->SetMasterVolume(volume);
    });

    // Closing saves the settings first, then the game manager pops the screen and resumes.
    close.onClick.AddListener([self = screen.GetHandleAs<OptionsScreen>(), button = close.GetHandleAs<Button>()] {
        const Button* pressed = button.Get();
        if (OptionsScreen* options = self.Get(); options && pressed && pressed->IsInteractable()) options->OnClose();
    });
    ClickBinding::Wire(close, manager, TILVO_HANDLER(OnClickOptionsClose));
    ClickBinding::Wire(quit, manager, TILVO_HANDLER(OnClickQuitGame));
    ClickBinding::Wire(debug, manager, TILVO_HANDLER(OnClickDebug));
    return screen;
}

}  // namespace tilvo
