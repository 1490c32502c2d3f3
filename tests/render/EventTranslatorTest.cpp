#include "engine/platform/EventTranslator.h"
#include "engine/input/GamePad.h"

#include <SDL.h>
#include <gtest/gtest.h>

using namespace tilvo::engine;
using Kind = InputEvent::Kind;

namespace {
// x and y are window units from the top left, before any high-DPI scaling. A `which` of 0 stands
// for an ordinary mouse; SDL_TOUCH_MOUSEID marks an event that SDL made up from a touch.
SDL_Event MouseButton(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT, Uint32 which = 0) {
    SDL_Event e{};
    e.type = type;
    e.button.button = button;
    e.button.x = x;
    e.button.y = y;
    e.button.which = which;
    return e;
}
SDL_Event Motion(int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    e.motion.which = which;
    return e;
}
// Unlike the mouse builders, x and y here are fractions of the window from 0 to 1, still measured
// from the top left.
SDL_Event Finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}
SDL_Event Window(SDL_WindowEventID id) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = id;
    return e;
}
// A nonzero repeat marks a key-down that the system sends while the key stays held.
SDL_Event Key(Uint32 type, SDL_Keycode key, Uint8 repeat = 0) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = key;
    e.key.repeat = repeat;
    return e;
}

class EventTranslatorTest : public ::testing::Test {
protected:
    void SetUp() override { translator.SetSizes(400, 300, 800, 600); }  // a 2× high-DPI window
    // `out` starts empty on each call, so the result holds just what this one event produced, and
    // an empty result means the event was dropped.
    std::vector<InputEvent> Feed(const SDL_Event& e) {
        std::vector<InputEvent> out;
        translator.Translate(e, out);
        return out;
    }
    EventTranslator translator;
};
}  // namespace

TEST_F(EventTranslatorTest, MouseInDrawablePixelsFromTheBottomLeft) {
    auto move = Feed(Motion(10, 10));
    ASSERT_EQ(move.size(), 1u);
    // Both axes scale by 800 / 400 = 2, then y is flipped: x = 10 * 2 = 20 and y = 600 - 10 * 2 =
    // 580.
    EXPECT_EQ(move[0], (InputEvent{Kind::MouseMoved, 0, {20, 580}, 0, {}}));
    auto down = Feed(MouseButton(SDL_MOUSEBUTTONDOWN, 100, 50));
    ASSERT_EQ(down.size(), 1u);
    EXPECT_EQ(down[0], (InputEvent{Kind::MouseButtonDown, 0, {200, 500}, 0, {}}));
    auto right = Feed(MouseButton(SDL_MOUSEBUTTONUP, 150, 300, SDL_BUTTON_RIGHT));
    ASSERT_EQ(right.size(), 1u);
    // The engine counts buttons from 0, so the right button is 1 whatever number SDL gives it. A y
    // of 300 is the bottom edge of the window and becomes 0.
    EXPECT_EQ(right[0], (InputEvent{Kind::MouseButtonUp, 1, {300, 0}, 0, {}}));
}

TEST_F(EventTranslatorTest, MouseEventsSynthesisedFromTouchAreDropped) {
    // A touch already arrives as a finger event; letting its mouse copy through as well would
    // report the same press twice.
    EXPECT_TRUE(Feed(MouseButton(SDL_MOUSEBUTTONDOWN, 5, 5, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID)).empty());
    EXPECT_TRUE(Feed(Motion(6, 6, SDL_TOUCH_MOUSEID)).empty());
}

TEST_F(EventTranslatorTest, FingersGetStableIdsFromZeroAndNormalisedPositions) {
    auto a = Feed(Finger(SDL_FINGERDOWN, 77, 0.25f, 0.0f));
    auto b = Feed(Finger(SDL_FINGERDOWN, 91, 0.5f, 0.5f));
    ASSERT_EQ(a.size(), 1u);
    ASSERT_EQ(b.size(), 1u);
    // Fractions scale by the drawable size: 0.25 * 800 = 200, and y = 0 is the top edge, so it
    // becomes 600. SDL's id 77 is replaced by the lowest engine id, 0.
    EXPECT_EQ(a[0], (InputEvent{Kind::TouchBegan, 0, {200, 600}, 0, {}}));
    EXPECT_EQ(b[0], (InputEvent{Kind::TouchBegan, 1, {400, 300}, 0, {}}));
    auto move = Feed(Finger(SDL_FINGERMOTION, 91, 1.0f, 1.0f));
    ASSERT_EQ(move.size(), 1u);
    EXPECT_EQ(move[0], (InputEvent{Kind::TouchMoved, 1, {800, 0}, 0, {}}));
    // Finger 91 is still down after this, so it must keep id 1 rather than slide into the freed 0.
    EXPECT_EQ(Feed(Finger(SDL_FINGERUP, 77, 0.25f, 0.0f))[0].touchId, 0);
    EXPECT_TRUE(Feed(Finger(SDL_FINGERMOTION, 77, 0.3f, 0.3f)).empty()) << "a lifted finger does not move";
    EXPECT_EQ(Feed(Finger(SDL_FINGERUP, 91, 1.0f, 1.0f))[0].touchId, 1);
    EXPECT_EQ(Feed(Finger(SDL_FINGERDOWN, 12, 0.1f, 0.1f))[0].touchId, 0) << "ids start again when the screen is clear";
}

TEST_F(EventTranslatorTest, WheelZoomsInAwayFromTheUser) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.preciseY = 2.0f;
    e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    auto out = Feed(e);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].kind, Kind::Wheel);
    EXPECT_FLOAT_EQ(out[0].delta, 2.0f);
    // The same event is sent again with preciseY still 2, so the changed sign comes from the
    // direction field alone.
    e.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
    EXPECT_FLOAT_EQ(Feed(e)[0].delta, -2.0f);
}

TEST_F(EventTranslatorTest, KeysByEngineNameWithoutRepeats) {
    struct Case {
        SDL_Keycode key;
        const char* name;
    };
    for (const Case& c : {Case{SDLK_a, "A"}, Case{SDLK_3, "Alpha3"}, Case{SDLK_F12, "F12"}, Case{SDLK_ESCAPE, "Escape"},
                          Case{SDLK_LEFT, "LeftArrow"}, Case{SDLK_BACKQUOTE, "BackQuote"}, Case{SDLK_SPACE, "Space"}}) {
        auto out = Feed(Key(SDL_KEYDOWN, c.key));
        ASSERT_EQ(out.size(), 1u) << c.name;
        EXPECT_EQ(out[0], (InputEvent{Kind::KeyDown, 0, {}, 0, c.name}));
        EXPECT_EQ(Feed(Key(SDL_KEYUP, c.key))[0].kind, Kind::KeyUp);
    }
    EXPECT_TRUE(Feed(Key(SDL_KEYDOWN, SDLK_a, 1)).empty()) << "auto-repeat is not a new press";
    // Alt+Enter toggles fullscreen: it must not reach the interface as an Enter.
    SDL_Event altEnter = Key(SDL_KEYDOWN, SDLK_RETURN);
    altEnter.key.keysym.mod = KMOD_LALT;
    EXPECT_EQ(Feed(altEnter), (std::vector<InputEvent>{{Kind::KeyDown, 0, {}, 0, EventTranslator::FullscreenChord}}));
    EXPECT_EQ(Feed(Key(SDL_KEYDOWN, SDLK_RETURN))[0].key, "Return");
}

TEST_F(EventTranslatorTest, WindowLifecycleBecomesFocusPauseAndQuit) {
    EXPECT_EQ(Feed(Window(SDL_WINDOWEVENT_FOCUS_LOST))[0].kind, Kind::FocusLost);
    EXPECT_EQ(Feed(Window(SDL_WINDOWEVENT_FOCUS_GAINED))[0].kind, Kind::FocusGained);
    EXPECT_EQ(Feed(Window(SDL_WINDOWEVENT_MINIMIZED))[0].kind, Kind::Paused);
    EXPECT_EQ(Feed(Window(SDL_WINDOWEVENT_RESTORED))[0].kind, Kind::Resumed);
    EXPECT_EQ(Feed(Window(SDL_WINDOWEVENT_EXPOSED))[0].kind, Kind::Exposed);
    SDL_Event background{};
    background.type = SDL_APP_WILLENTERBACKGROUND;
    EXPECT_EQ(Feed(background)[0].kind, Kind::Paused);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    EXPECT_EQ(Feed(quit)[0].kind, Kind::Quit);
}

TEST(GamePadTranslation, ButtonsAndAxesBecomePadEvents) {
    struct Case {
        SDL_Event event;
        InputEvent expected;
    };
    // For pad events the second field of InputEvent, which holds the finger id for touches,
    // carries the PadButton, PadAxis or device number instead.
    auto button = [](Uint32 type, Uint8 b) {
        SDL_Event e{};
        e.type = type;
        e.cbutton.button = b;
        return e;
    };
    // SDL's axis values run from -32768 to 32767, so the two ends differ in size, yet the cases
    // expect exactly 1 or -1 at either end.
    auto axis = [](Uint8 a, Sint16 value) {
        SDL_Event e{};
        e.type = SDL_CONTROLLERAXISMOTION;
        e.caxis.axis = a;
        e.caxis.value = value;
        return e;
    };
    SDL_Event added{};
    added.type = SDL_CONTROLLERDEVICEADDED;
    added.cdevice.which = 2;
    const Case cases[] = {
        {button(SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLER_BUTTON_A), {Kind::PadButtonDown, static_cast<int>(PadButton::A), {}, 0, {}}},
        {button(SDL_CONTROLLERBUTTONUP, SDL_CONTROLLER_BUTTON_B), {Kind::PadButtonUp, static_cast<int>(PadButton::B), {}, 0, {}}},
        {button(SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLER_BUTTON_DPAD_LEFT), {Kind::PadButtonDown, static_cast<int>(PadButton::DPadLeft), {}, 0, {}}},
        {button(SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLER_BUTTON_START), {Kind::PadButtonDown, static_cast<int>(PadButton::Start), {}, 0, {}}},
        {axis(SDL_CONTROLLER_AXIS_RIGHTX, 32767), {Kind::PadAxis, static_cast<int>(PadAxis::RightX), {}, 1.0f, {}}},
        // SDL's sticks grow downwards; the engine's y is up.
        {axis(SDL_CONTROLLER_AXIS_LEFTY, -32768), {Kind::PadAxis, static_cast<int>(PadAxis::LeftY), {}, 1.0f, {}}},
        {axis(SDL_CONTROLLER_AXIS_RIGHTY, 32767), {Kind::PadAxis, static_cast<int>(PadAxis::RightY), {}, -1.0f, {}}},
        {axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767), {Kind::PadAxis, static_cast<int>(PadAxis::RightTrigger), {}, 1.0f, {}}},
        {added, {Kind::PadAdded, 2, {}, 0, {}}},
    };
    for (const Case& c : cases) {
        // A new translator for each case keeps one event's effects from reaching the next.
        EventTranslator translator;
        std::vector<InputEvent> out;
        translator.Translate(c.event, out);
        ASSERT_EQ(out.size(), 1u) << c.event.type;
        EXPECT_EQ(out[0], c.expected) << c.event.type;
    }
    EventTranslator translator;
    std::vector<InputEvent> out;
    translator.Translate(button(SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLER_BUTTON_MISC1), out);
    EXPECT_TRUE(out.empty()) << "buttons the game does not name are dropped";
}
