// The window app draws and presents a frame only when the renderer's Prepare says the screen
// would change: on the composed game scene, a still screen draws nothing however long it is
// left, and each kind of change draws, then the screen is still again.
#include "PlayFixture.h"

#include "app/ClickBinding.h"
#include "board/VFXManager.h"
#include "engine/core/Screen.h"
#include "engine/gfx/NullRenderer.h"
#include "engine/platform/PerformanceOverlay.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/UiImage.h"
#include "model/GameStats.h"
#include "screens/MainMenuScreen.h"
#include "ui/ButtonFx.h"
#include "ui/ScreenManager.h"

#include <functional>

namespace tilvo::testing {
namespace {

// Moves its object a little each frame for a number of frames, as a game routine would.
class Mover : public engine::Component {
public:
    void Move(int frames) { StartRoutine(Run(frames)); }

private:
    engine::Routine Run(int frames) {
        for (int i = 0; i < frames; ++i) {
            if (auto* rect = GetGameObject().GetComponent<engine::RectTransform>()) rect->anchoredPosition.x += 2.0f;
            co_await engine::NextFrame{};
        }
    }
};

class StillScreen : public PlayFixture {
protected:
    void BeforeComposition() override {
        // A player who has played before: the first game's wobbling Play button is a change of its own.
        GameStats stats("tilvo.board.cube2x2_Unlimited_tilvo.theme.food", "tilvo.board.cube2x2", "Unlimited", "tilvo.theme.food");
        stats.GamesStarted = 1;
        SaveManager::Current().GetRemoteData().User->gameStats->Add(stats.Key, stats);
        // As the window app makes it, before the scene is composed.
        overlay = &player->GetScene().CreateObject("PerformanceOverlay").AddComponent<engine::PerformanceOverlay>();
    }
    void TearDown() override {
        engine::Screen::Set(1280, 720, 96.0f);
        PlayFixture::TearDown();
    }

    // Steps the scene as the window app does and counts the frames it would present.
    int FramesDrawn(float seconds) {
        int drawn = 0;
        for (float t = 0; t < seconds; t += Step) {
            player->Step();
            if (renderer.Prepare(player->GetScene())) {
                renderer.Draw();
                ++drawn;
            }
        }
        return drawn;
    }
    // Until a whole second draws no more than `perSecond` frames (a game's clock ticks once a second).
    void Settle(int perSecond) {
        for (int second = 0; second < 20; ++second)
            if (FramesDrawn(1.0f) <= perSecond) return;
        FAIL() << "the screen never came to rest";
    }

    engine::Button& PlayButton() {
        for (ClickBinding* binding : player->GetScene().FindObjectsOfType<ClickBinding>())
            if (binding->handler == "OnClickMainMenuPlay") return *binding->GetGameObject().GetComponent<engine::Button>();
        throw std::runtime_error("no Play button");
    }
    engine::TextLabel& MenuLabel() {
        std::vector<engine::TextLabel*> labels;
        game.mainMenu->UIScreen->GetComponentsInChildren(labels);
        for (engine::TextLabel* label : labels)
            if (!label->Text().empty()) return *label;
        throw std::runtime_error("no label on the main menu");
    }

    struct Change {
        const char* what;
        std::function<void()> make;
        float during;      // seconds the change is watched for
        int least, most;   // frames drawn meanwhile
        int stillAfter;    // frames a second once it is over: 0 in the menus, the clock's 1 in a game
        std::function<void()> end = {};  // for a change that goes on until it is ended
    };
    void Check(const Change& c) {
        SCOPED_TRACE(c.what);
        c.make();
        const int drawn = FramesDrawn(c.during);
        EXPECT_GE(drawn, c.least);
        EXPECT_LE(drawn, c.most);
        if (c.end) {
            c.end();
            EXPECT_GE(FramesDrawn(Step), 1) << "its end is a change too";
        }
        Settle(c.stillAfter);
        EXPECT_LE(FramesDrawn(2.0f), 2 * c.stillAfter) << "not still again afterwards";
    }

    engine::NullRenderer renderer{PieceHelper::MaterialKeys()};
    engine::PerformanceOverlay* overlay = nullptr;
};

TEST_F(StillScreen, NothingIsDrawnWhileNothingChangesAndEachKindOfChangeDraws) {
    constexpr int Every = 1'000'000;  // no upper bound
    const int framesPerSecond = static_cast<int>(1.0f / Step);
    Settle(0);
    EXPECT_EQ(FramesDrawn(10.0f), 0) << "the main menu left alone";

    engine::TexturePtr picture = engine::Texture::SolidColor("picture", 90, 90, 90);
    engine::UiImage* image = nullptr;
    const std::vector<Change> menus = {
        {"input that changes nothing (a tap on empty ground)",
         [&] {
             runtime->GetInput().InjectTouch(0, engine::TouchPhase::Began, {3, 3});
             player->Step();
             runtime->GetInput().InjectTouch(0, engine::TouchPhase::Ended, {3, 3});
         },
         1.0f, 0, 0, 0},
        {"the window lost what it showed", [&] { renderer.Invalidate(); }, 1.0f, 1, 1, 0},
        {"a label's text", [&] { MenuLabel().SetText("Someone else"); }, 1.0f, 1, 1, 0},
        {"a tween", [&] { engine::Tweens::Scale(MenuLabel().GetTransform(), 1.2f, 0.5f); }, 1.0f, framesPerSecond / 4, Every, 0},
        {"a sequence of tweens",
         [&] {
             engine::Transform& t = MenuLabel().GetTransform();
             engine::Tweens::NewSequence()->AppendInterval(0.3f).Append(engine::Tweens::Scale(t, 1.0f, 0.3f));
         },
         1.0f, framesPerSecond / 8, Every, 0},
        {"a routine that moves something",
         [&] { MenuLabel().GetGameObject().AddComponent<Mover>().Move(5); }, 1.0f, 4, 5, 0},
        {"an animated widget (Play wobbles until pressed)",
         [&] { PlayButton().GetGameObject().GetComponent<ButtonFx>()->Highlight(); }, 2.0f, 2 * framesPerSecond - 4, Every, 0,
         [&] { PlayButton().GetGameObject().GetComponent<ButtonFx>()->StopHighlight(); }},
        {"a picture shown for the first time",
         [&] {
             std::vector<engine::UiImage*> images;
             game.mainMenu->UIScreen->GetComponentsInChildren(images);
             image = images.at(0);
             image->texture = picture;
         },
         1.0f, 1, 1, 0},
        {"a picture's pixels that arrive", [&] { picture->SetPixels(engine::Texture::SolidColor("other", 200, 40, 40)->Pixels()); }, 1.0f, 1, 1, 0},
        {"particles", [&] { game.vfxManager->ShowGameOverFx(); }, 1.0f, framesPerSecond - 2, Every, 0,
         [&] { game.vfxManager->HideGameOverFx(); }},
        {"a dialog", [&] { game.screenManager->PushMessageBox("Title", "Text", nullptr); }, 1.0f, 5, Every, 0,
         [&] { ASSERT_TRUE(CloseMessageBox()); }},
        // Its refresh goes by the wall clock, twice a second, which a headless run outpaces.
        {"the performance overlay", [&] { overlay->SetFpsCounterEnabled(true); }, 1.0f, 1, Every, 0,
         [&] { overlay->SetFpsCounterEnabled(false); }},
        {"a resize", [&] { engine::Screen::Set(720, 1280, 96.0f); }, 1.0f, 1, Every, 0},
        {"a screen change (the selection slides in)", [&] { Manager().OnClickMainMenuPlay(); }, 1.0f, 5, Every, 0},
    };
    for (const Change& c : menus) Check(c);

    // A game at rest: only the clock's label, once a second.
    Manager().OnClickSelectionUIStart();
    Settle(1);
    const int clock = FramesDrawn(5.0f);
    EXPECT_GE(clock, 4);
    EXPECT_LE(clock, 6);
    const engine::Vector3 centre{640, 360, 0};
    const std::vector<Change> game = {
        {"input: a finger turns the board",
         [&] {
             runtime->GetInput().InjectTouch(0, engine::TouchPhase::Began, {centre.x, centre.y});
             for (int i = 1; i <= 10; ++i) {
                 player->Step();
                 runtime->GetInput().InjectTouch(0, engine::TouchPhase::Moved, {centre.x + 15.0f * i, centre.y});
             }
             player->Step();
             runtime->GetInput().InjectTouch(0, engine::TouchPhase::Ended, {centre.x + 150.0f, centre.y});
         },
         0.5f, 2, Every, 1},
        {"the pop-up message's sequence", [&] { Manager().ShowInGameMessage("New Match Streak!"); }, 2.0f, framesPerSecond, Every, 1},
    };
    for (const Change& c : game) Check(c);
}

}  // namespace
}  // namespace tilvo::testing
