#include "app/GameComposition.h"

#include "app/AboutLayout.h"
#include "app/BoardTemplates.h"
#include "app/CoachMarksLayout.h"
#include "app/ClickBinding.h"
#include "app/CompositionContext.h"
#include "app/DebugLayout.h"
#include "app/DeveloperPanel.h"
#include "app/GameOverLayout.h"
#include "app/InterfaceEffects.h"
#include "app/KeyboardPlay.h"
#include "app/InterfaceStyle.h"
#include "app/InterfaceTemplates.h"
#include "app/LeaderboardLayout.h"
#include "app/MainMenuLayout.h"
#include "app/MyScoresLayout.h"
#include "app/OptionsLayout.h"
#include "app/SelectionLayout.h"
#include "assets/UrlCache.h"
#include "audio/AudioManager.h"
#include "audio/SoundSynth.h"
#include "backend/WebHelper.h"
#include "board/GameEvent.h"
#include "board/GameEventListener.h"
#include "board/GestureTouch.h"
#include "board/VFXManager.h"
#include "BuildSettings.h"
#include "engine/fx/ParticleSystem.h"
#include "camera/GesturePanOrbit.h"
#include "camera/OrbitFraming.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Services.h"
#include "engine/core/WorkerThreads.h"
#include "engine/events/PhysicsRaycaster.h"
#include "engine/gfx/DirectionalLight.h"
#include "engine/gfx/GraphicRaycaster.h"
#include "engine/render/Camera.h"
#include "engine/scene/RectTransform.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/InterfaceRect.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/UiImage.h"
#include "game/CoachMarks.h"
#include "game/GameManager.h"
#include "game/MessagePlacement.h"
#include "game/ScoringSystem.h"
#include "identity/IdentityManager.h"
#include "persistence/SaveManager.h"
#include "themes/ThemeManager.h"
#include "ui/ScreenManager.h"

#include <future>
#include <vector>

namespace tilvo {

using namespace engine;

namespace {
// A label filling the part of `parent` between the anchors, less `inset` on each side
// (left, bottom, right, top in interface units): columns and rows by share, so one layout fits
// a phone held either way.
TextLabel& HudLabel(Scene& scene, Transform& parent, const std::string& name, Vector2 anchorMin, Vector2 anchorMax, Vector4 inset,
                    float fontSize, TextAlignment alignment, bool bold = false) {
    GameObject& o = scene.CreateObject(name, &parent);
    auto& rect = o.AddComponent<RectTransform>();
    rect.anchorMin = anchorMin;
    rect.anchorMax = anchorMax;
    rect.pivot = {0.5f, 0.5f};
    const Vector2 low{inset.x, inset.y}, high{-inset.z, -inset.w};
    rect.anchoredPosition = (low + high) * 0.5f;
    rect.sizeDelta = high - low;
    auto& label = o.AddComponent<TextLabel>();
    label.fontSize = fontSize;
    label.alignment = alignment;
    label.bold = bold;
    return label;
}

// The audio set-up: the sound groups the audio manager fires, each with a few variants, and
// the menu and in-game playlists, each with a controller of the same name. Quiet by design:
// the player's volumes (0.25 music, 0.5 effects by default) sit on top of these.
std::vector<AudioClip> SynthesiseClips() {
    return {SoundSynth::MatchChime("Match Chime Third", 72, 76),  SoundSynth::MatchChime("Match Chime Fifth", 72, 79),
            SoundSynth::MatchChime("Match Chime High", 74, 81),   SoundSynth::FailedBonk("Failed Bonk", 150.0f),
            SoundSynth::FailedBonk("Failed Bonk Low", 128.0f),    SoundSynth::GameOverArpeggio("Game Over Arpeggio"),
            SoundSynth::ButtonClick("Button Click", 1500.0f),     SoundSynth::ButtonClick("Button Click High", 1800.0f),
            SoundSynth::MenuTheme("Menu Theme"),                  SoundSynth::PlayTheme("Play Theme")};
}

std::future<std::vector<AudioClip>>& PreparedClips() {
    static std::future<std::vector<AudioClip>> clips;
    return clips;
}

void AuthorAudio(AudioSystem& audio) {
    auto& prepared = PreparedClips();
    const std::vector<AudioClip> clips = prepared.valid() ? prepared.get() : SynthesiseClips();
    for (const AudioClip& clip : clips) audio.AddClip(clip);
    audio.AddSoundGroup({"PieceMatch", {"Match Chime Third", "Match Chime Fifth", "Match Chime High"}, 0.8f});
    audio.AddSoundGroup({"FailedMatch", {"Failed Bonk", "Failed Bonk Low"}, 0.7f});
    audio.AddSoundGroup({"GameOver", {"Game Over Arpeggio"}, 0.9f});
    audio.AddSoundGroup({"ButtonPress", {"Button Click", "Button Click High"}, 0.6f});
    audio.AddPlaylist({std::string(AudioManager::Playlist_MainMenu), {"Menu Theme"}, false, 1.0f});
    audio.AddPlaylist({std::string(AudioManager::Playlist_InGame), {"Play Theme"}, false, 1.0f});
    audio.AddPlaylistController(std::string(AudioManager::Playlist_MainMenu));
    audio.AddPlaylistController(std::string(AudioManager::Playlist_InGame));
}
}  // namespace

void PrepareGameAudio() {
    auto& prepared = PreparedClips();
    if (!prepared.valid()) prepared = std::async(WorkerThreads ? std::launch::async : std::launch::deferred, SynthesiseClips);
}

GameScene ComposeGameScene(Scene& scene, std::vector<std::shared_ptr<ThemeSO>> themes, std::vector<std::shared_ptr<BoardSO>> boards) {
    GameScene out;
    // Saves asked for during a frame are written once, at its end; the active scene, since tests
    // compose one scene after another.
    SaveManager::SetFrameEnd([](std::function<void()> call) {
        Scene* active = Scene::Active();
        if (!active || !active->InFrame()) return false;
        active->AtFrameEnd(std::move(call));
        return true;
    });
    out.boards = std::make_shared<const BoardCatalogue>(std::move(boards));
    ScoringSystem::Current().boards = out.boards;
    scene.BeginConstruction();

    GameObject& cameraObject = scene.CreateObject("Main Camera");
    out.camera = &cameraObject.AddComponent<Camera>();
    out.camera->fieldOfView = 40.0f;
    out.camera->fitShorterSide = true;  // held upright, the cube still fits across the phone
    out.camera->backgroundColor = Color::Rgba8(30, 36, 64);
    cameraObject.AddComponent<PhysicsRaycaster>();
    cameraObject.GetTransform().localRotation = EulerDegrees({18, -22, 0});
    cameraObject.GetTransform().localPosition = cameraObject.GetTransform().localRotation * Vector3(0, 0, -6);

    GameObject& sun = scene.CreateObject("Sun");
    sun.GetTransform().localRotation = EulerDegrees({48, 32, 0});
    sun.AddComponent<DirectionalLight>();

    GameObject& boardParent = scene.CreateObject("BoardParent");
    out.boardParent = &boardParent.GetTransform();
    boardParent.SetActive(false);

    // The in-game display, inside the safe area: the score across the top of the bar, then moves,
    // matches and time in three columns. Sized for the narrowest case, a phone held upright
    // (1080 units across): the longest texts ("Matches: 48/48", "Time: 120:00", a six-digit
    // score) stay inside their own cells, so nothing overlaps in portrait or landscape.
    GameObject& ui = scene.CreateObject("InGameUI");
    auto& hudCanvas = ui.AddComponent<Canvas>();
    hudCanvas.referenceShortSide = style::ReferenceShortSide;
    hudCanvas.useSafeArea = true;
    GameObject& bar = scene.CreateObject("TopBar", &ui.GetTransform());
    auto& barRect = bar.AddComponent<RectTransform>();
    barRect.anchorMin = {0, 1};
    barRect.anchorMax = {1, 1};
    barRect.pivot = {0.5f, 1};
    barRect.anchoredPosition = {0, -16};
    barRect.sizeDelta = {-32, 170};
    auto& barImage = bar.AddComponent<UiImage>();
    barImage.color = Color{0.04f, 0.05f, 0.10f, 0.55f};
    barImage.cornerRadius = 30;
    barImage.raycastTarget = false;
    Transform& barT = bar.GetTransform();
    constexpr float Split = 0.45f;  // the score row above, the counters below
    constexpr float Side = 0.3f;    // share of each side column
    out.scoreText = &HudLabel(scene, barT, "ScoreText", {0, Split}, {1, 1}, {32, 0, 32, 4}, 72, TextAlignment::Center, true);
    out.scoreText->color = Color::Rgba8(255, 214, 102);
    out.movesText = &HudLabel(scene, barT, "AttemptsText", {0, 0}, {Side, Split}, {32, 10, 8, 0}, 36, TextAlignment::Left);
    out.matchesText = &HudLabel(scene, barT, "MatchesText", {Side, 0}, {1 - Side, Split}, {8, 10, 8, 0}, 36, TextAlignment::Center);
    out.timeText = &HudLabel(scene, barT, "TimeElapsedText", {1 - Side, 0}, {1, Split}, {8, 10, 32, 0}, 36, TextAlignment::Right);
    // Pop-up messages; each is placed beside the board when it shows (MessagePlacement). They zoom
    // to 1.5 times, so a line of 20 letters must fit the narrow side at that size.
    out.messageText = &HudLabel(scene, ui.GetTransform(), "InGameMessage", {0, 0.5f}, {1, 0.5f}, {40, -170, 40, -170}, 48,
                                TextAlignment::Center, true);
    out.messageText->color = Color::Rgba8(255, 236, 150);
    // The pause button: a round touch target under the bar's right end, clear of the counters
    // and of the board; it opens the options as the pause menu.
    ui.AddComponent<GraphicRaycaster>();  // the bar and the labels take no taps; the board gets them
    Button& pause = style::MakeButton(scene, ui.GetTransform(), "PauseButton", "", Color{0.04f, 0.05f, 0.10f, 0.7f}, {-16, -202},
                                      {style::MinTouch, style::MinTouch});
    if (auto* pauseRect = pause.GetGameObject().GetComponent<RectTransform>()) pauseRect->anchorMin = pauseRect->anchorMax = pauseRect->pivot = {1, 1};
    for (const float x : {-16.0f, 16.0f}) style::Fill(style::Element(scene, pause.GetGameObject().GetTransform(), "Bar", {x, 0}, {16, 52}), Color{1, 1, 1, 0.95f}, 4, false);

    // The screen stack, its canvases and the dialogs.
    const InterfaceScene menus = ComposeInterface(scene);
    GameObject& screens = scene.CreateObject("ScreenManager");
    out.screenManager = &screens.AddComponent<ScreenManager>();

    // Every backend request runs as a routine on this one helper; pictures by URL come once per run.
    GameObject& webObject = scene.CreateObject("WebHelper");
    out.webHelper = &webObject.AddComponent<WebHelper>();
    out.urlCache = &scene.CreateObject("UrlCache").AddComponent<UrlCache>();

    // The game manager's object with its sibling managers.
    GameObject& managerObject = scene.CreateObject("GameManager");
    out.audioManager = &managerObject.AddComponent<AudioManager>();
    if (AudioSystem* audio = Services::Get<AudioSystem>()) AuthorAudio(*audio);
    managerObject.AddComponent<IdentityManager>();
    out.themeManager = &managerObject.AddComponent<ThemeManager>();
    out.themeManager->boards = out.boards;
    auto& vfx = managerObject.AddComponent<VFXManager>();
    out.vfxManager = &vfx;
    GameObject& fxObject = scene.CreateObject("GameOverFx");
    fxObject.GetTransform().localPosition = {0, 0, 0};
    auto& particles = fxObject.AddComponent<ParticleSystem>();
    particles.burstCount = 160;
    particles.ratePerSecond = 40;
    particles.lifetime = 2.2f;
    particles.startSpeed = 3.5f;
    particles.startSize = 0.08f;
    particles.shapeRadius = 0.4f;
    particles.startColor = Color::Rgba8(255, 214, 102);  // gold sparks fading to rose
    particles.endColor = Color{1.0f, 0.45f, 0.55f, 0.0f};
    particles.gravity = {0, -1.2f, 0};
    vfx.GameOverFx = &particles;
    fxObject.SetActive(false);
    for (auto& theme : themes) out.themeManager->AddThemeSO(std::move(theme));
    out.gameManager = &managerObject.AddComponent<GameManager>();
    GameManager& manager = *out.gameManager;
    manager.BoardParent = out.boardParent;
    manager.Boards = out.boards;
    manager.Hud().InGameUI = &ui;
    manager.Hud().AttemptsText = out.movesText;
    manager.Hud().MatchesText = out.matchesText;
    manager.Hud().TimeElapsedText = out.timeText;
    manager.Hud().ScoreText = out.scoreText;
    manager.Hud().InGameMessage = out.messageText;
    ClickBinding::Wire(pause, manager, TILVO_HANDLER(OnClickOptions));

    // The screens, each laid out in its own composition file; later ones draw over earlier ones.
    const CompositionContext context{scene, *menus.screensCanvas, screens, out};
    out.mainMenu = &ComposeMainMenu(context);
    out.selection = &ComposeSelection(context);
    out.gameOver = &ComposeGameOver(context);
    ComposeDebugLayout(context);
    ComposeAboutLayout(context);
    ComposeMyScores(context);
    ComposeLeaderboard(context);

    // Taps on pieces reach the game manager through the piece-selected event.
    auto pieceSelected = std::make_shared<GameEvent>();
    GameObject& touchObject = scene.CreateObject("GestureTouch");
    out.gestureTouch = &touchObject.AddComponent<GestureTouch>();
    out.gestureTouch->OnPieceSelected = pieceSelected;
    auto& listener = touchObject.AddComponent<GameEventListener>();
    listener.Event = pieceSelected;
    const auto managerHandle = manager.GetHandleAs<GameManager>();
    listener.Response.AddListener([managerHandle](GameObject& piece) {
        if (GameManager* target = managerHandle.Get()) target->PieceSelected(piece);
    });

    // The orbit camera turns the camera around the board parent.
    auto& orbit = touchObject.AddComponent<GesturePanOrbit>();
    orbit.OrbitTarget = out.boardParent;
    orbit.Orbiter = &cameraObject.GetTransform();
    orbit.MinimumDistance = 2.6f;  // a pinch still brings a board framed at rest well closer
    orbit.MaximumDistance = 14.0f;
    out.orbit = &orbit;  // its speeds come from the options screen's spin speed

    // At rest the board fills the screen under the display: the camera's distance follows the
    // screen's shape, from the view the camera was authored with.
    auto& framing = touchObject.AddComponent<OrbitFraming>();
    framing.Orbit = &orbit;
    framing.View = out.camera;
    framing.RestView = cameraObject.GetTransform().localRotation;
    framing.BoardHalfSize = Vector3((BoardEdge * 0.5f + BoardPieceThickness) * manager.GetBoardInteraction().savedScale.x);
    std::vector<Handle<RectTransform>> keepout;
    for (GameObject* o : {&bar, &pause.GetGameObject()})
        if (auto* rect = o->GetComponent<RectTransform>()) keepout.push_back(rect->GetHandleAs<RectTransform>());
    framing.Keepout = [keepout] {
        std::vector<Rect> out;
        for (const auto& handle : keepout)
            if (const RectTransform* rect = handle.Get()) out.push_back(InterfaceRect::Of(*rect).screen);
        return out;
    };
    out.framing = &framing;
    // The pop-up message keeps clear of the board the framing shows and of the display.
    auto& placement = out.messageText->GetGameObject().AddComponent<MessagePlacement>();
    const auto framingHandle = framing.GetHandleAs<OrbitFraming>();
    placement.Board = [framingHandle]() -> std::optional<Rect> {
        const OrbitFraming* f = framingHandle.Get();
        return f ? f->BoardOnScreen() : std::nullopt;
    };
    placement.Keepout = framing.Keepout;
    // The first game's coach marks; they make way for the message.
    out.coachMarks = &ComposeCoachMarks(context);
    out.coachMarks->Message = &out.messageText->GetGameObject();

    out.options = &ComposeOptionsScreen(context);
    if constexpr (build::DeveloperShortcuts) ComposeDeveloperPanel(context);
    ComposeKeyboardPlay(context);
    ComposeInterfaceEffects(scene);  // over every layout above

    scene.EndConstruction();
    return out;
}

}  // namespace tilvo
