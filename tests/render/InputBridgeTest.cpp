/*
 * Runs SDL events through the whole input path: the translator turns them into engine events,
 * DeliverInput hands those to Input, and a player step makes them readable. Each test therefore
 * sends first, steps, and only then asks Input for its state.
 */
#include "engine/input/Input.h"
#include "engine/platform/EventTranslator.h"
#include "engine/platform/InputBridge.h"
#include "engine/scene/HeadlessPlayer.h"

#include <SDL.h>
#include <gtest/gtest.h>

using namespace tilvo::engine;

namespace {
class InputBridgeTest : public ::testing::Test {
protected:
    // Window and drawable are the same size, so positions are not scaled and just the y flip
    // remains.
    void SetUp() override { translator.SetSizes(800, 600, 800, 600); }
    void Send(const SDL_Event& e) {
        std::vector<InputEvent> out;
        translator.Translate(e, out);
        for (const auto& ev : out) DeliverInput(ev, input);
    }
    // Must stay above `input`: members are built in the order they are declared, and `input` takes
    // its scene from this player.
    HeadlessPlayer player;
    Input input{player.GetScene()};
    EventTranslator translator;
};
SDL_Event Button(Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = x;
    e.button.y = y;
    return e;
}
}  // namespace

TEST_F(InputBridgeTest, AClickIsOnePointerDownThenUpAtTheFlippedPosition) {
    Send(Button(SDL_MOUSEBUTTONDOWN, 100, 150));
    player.Step();
    ASSERT_EQ(input.Pointers().size(), 1u);
    EXPECT_EQ(input.Pointers()[0].phase, TouchPhase::Began);
    // Flipped from the top: 600 - 150 = 450.
    EXPECT_EQ(input.Pointers()[0].position, (Vector2{100, 450}));
    EXPECT_TRUE(input.GetMouseButtonDown(0));
    Send(Button(SDL_MOUSEBUTTONUP, 100, 150));
    player.Step();
    // The pointer is still listed in the frame where it ends, so game code gets to see the Ended
    // phase.
    ASSERT_EQ(input.Pointers().size(), 1u);
    EXPECT_EQ(input.Pointers()[0].phase, TouchPhase::Ended);
}

TEST_F(InputBridgeTest, FingersWheelAndKeysReachInput) {
    SDL_Event finger{};
    finger.type = SDL_FINGERDOWN;
    finger.tfinger.fingerId = 42;
    finger.tfinger.x = 0.5f;
    finger.tfinger.y = 0.25f;
    Send(finger);
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.preciseY = -1.5f;
    Send(wheel);
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_BACKQUOTE;
    Send(key);
    // One step covers all three events, so they must be readable side by side in the same frame.
    player.Step();
    ASSERT_EQ(input.TouchCount(), 1);
    // x = 0.5 * 800 = 400, and y = (1 - 0.25) * 600 = 450.
    EXPECT_EQ(input.GetTouch(0).position, (Vector2{400, 450}));
    EXPECT_FLOAT_EQ(input.MouseScrollDelta(), -1.5f);
    EXPECT_TRUE(input.GetKeyDown(KeyCode::BackQuote));
}

TEST_F(InputBridgeTest, LosingFocusReleasesHeldKeys) {
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_w;
    Send(key);
    player.Step();
    ASSERT_TRUE(input.GetKey(KeyCode::W));
    SDL_Event focus{};
    focus.type = SDL_WINDOWEVENT;
    focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    Send(focus);
    player.Step();
    // No key-up was sent, so the release comes from the focus event alone; without it W would
    // count as held after the player has left the window.
    EXPECT_FALSE(input.GetKey(KeyCode::W));
}
