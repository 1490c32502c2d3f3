// What the composed game scene hands on: the components the runtime, the scripts, the tests and
// the later composers reach without searching the scene.
#pragma once

#include "assets/BoardCatalogue.h"

#include <memory>

namespace tilvo {

namespace engine {
class Camera;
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

}  // namespace tilvo
