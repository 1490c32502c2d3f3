// The game scene as an editor would have authored it: camera and light, the game manager's
// object with its sibling managers, the screen manager with the screens, the web helper and
// the URL cache, the board parent, the tap input with its piece-selected event and listener,
// the orbit camera and the in-game display.
#pragma once

#include "assets/BoardCatalogue.h"
#include "assets/ThemeSO.h"

#include <memory>
#include <vector>

namespace tilvo {

namespace engine {
class Camera;
class Scene;
class TextLabel;
class Transform;
}  // namespace engine

class AudioManager;
class CoachMarks;
class GameManager;
class GameOverScreen;
class GesturePanOrbit;
class GestureTouch;
class MainMenuScreen;
class OptionsScreen;
class OrbitFraming;
class ScreenManager;
class SelectionScreen2;
class ThemeManager;
class UrlCache;
class VFXManager;
class WebHelper;

struct GameScene {
    std::shared_ptr<const BoardCatalogue> boards;  // one catalogue for everyone who looks a board up
    GameManager* gameManager = nullptr;
    AudioManager* audioManager = nullptr;
    ThemeManager* themeManager = nullptr;
    ScreenManager* screenManager = nullptr;
    MainMenuScreen* mainMenu = nullptr;
    SelectionScreen2* selection = nullptr;
    GameOverScreen* gameOver = nullptr;
    OptionsScreen* options = nullptr;
    WebHelper* webHelper = nullptr;
    UrlCache* urlCache = nullptr;
    VFXManager* vfxManager = nullptr;
    engine::Camera* camera = nullptr;
    GesturePanOrbit* orbit = nullptr;
    OrbitFraming* framing = nullptr;
    CoachMarks* coachMarks = nullptr;
    GestureTouch* gestureTouch = nullptr;
    engine::Transform* boardParent = nullptr;
    engine::TextLabel* movesText = nullptr;
    engine::TextLabel* matchesText = nullptr;
    engine::TextLabel* timeText = nullptr;
    engine::TextLabel* scoreText = nullptr;
    engine::TextLabel* messageText = nullptr;
};

// Starts drawing the game's sounds on a worker thread, so they are ready when the scene is
// composed; without it the composition draws them itself.
void PrepareGameAudio();

// Builds the scene; the engine runtime (input, gestures, events, tweens) must already exist.
GameScene ComposeGameScene(engine::Scene& scene, std::vector<std::shared_ptr<ThemeSO>> themes,
                           std::vector<std::shared_ptr<BoardSO>> boards);

}  // namespace tilvo
