// The composed game driven without a pointer: `key` script lines through the script player, or
// SDL game controller events through the window layer's translator, into the engine's input.
#pragma once

#include "PlayFixture.h"

#include "app/PieceLocator.h"
#include "app/Script.h"
#include "app/ScriptPlayer.h"
#include "board/PieceFocus.h"
#include "engine/input/GamePad.h"
#include "engine/platform/EventTranslator.h"
#include "engine/platform/InputBridge.h"
#include "engine/ui/CanvasGroup.h"
#include "ui/FocusNavigator.h"
#include "ui/ScreenManager.h"

#include <SDL.h>

#include <deque>
#include <map>
#include <string>

namespace tilvo::testing {

// What a player does with keys or a pad; each is one press (down, then up the next frame).
enum class Action { Up, Down, Left, Right, Press, Back, TurnRight, TurnUp };

class KeysFixture : public PlayFixture {
protected:
    // Runs script lines to their end, one fixed step a frame.
    void Script(const std::string& lines) {
        std::string error;
        auto commands = tilvo::Script::Parse(lines, error);
        ASSERT_TRUE(commands) << error;
        ScriptPlayer script(std::move(*commands));
        const auto toScreen = [](float x, float y) { return engine::Vector2(x, y); };
        engine::Scene& scene = player->GetScene();
        const auto locate = [&scene](const std::string& name) { return LocatePiece(scene, name); };
        const auto facing = [&scene](const std::string& name) { return PieceFacing(scene, name); };
        for (int frame = 0; !script.Finished() && frame < 10000; ++frame) {
            ScriptPlayer::Step step = script.Next(Step, toScreen, locate, {}, facing);
            ASSERT_TRUE(step.error.empty()) << step.error;
            for (const engine::InputEvent& e : step.events) engine::DeliverInput(e, runtime->GetInput());
            player->Step();
        }
    }

    // SDL's controller events as a pad sends them, through the translator the window uses.
    void PadEvent(const SDL_Event& event) {
        std::vector<engine::InputEvent> events;
        translator.Translate(event, events);
        ASSERT_FALSE(events.empty()) << "the translator dropped SDL event " << event.type;
        for (const engine::InputEvent& e : events) engine::DeliverInput(e, runtime->GetInput());
    }
    void PadButton(SDL_GameControllerButton button) {
        for (const Uint32 type : {SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLERBUTTONUP}) {
            SDL_Event e{};
            e.type = type;
            e.cbutton.button = static_cast<Uint8>(button);
            e.cbutton.state = type == SDL_CONTROLLERBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
            PadEvent(e);
            player->Step();
        }
    }
    void PadAxis(SDL_GameControllerAxis axis, Sint16 value) {
        SDL_Event e{};
        e.type = SDL_CONTROLLERAXISMOTION;
        e.caxis.axis = static_cast<Uint8>(axis);
        e.caxis.value = value;
        PadEvent(e);
    }

    // One action by keys (script lines) or by the pad.
    void Do(Action action, bool pad) {
        if (!pad) {
            static const std::map<Action, const char*> keys = {
                {Action::Up, "UpArrow"},   {Action::Down, "DownArrow"}, {Action::Left, "LeftArrow"}, {Action::Right, "RightArrow"},
                {Action::Press, "Return"}, {Action::Back, "Escape"},    {Action::TurnRight, "D"},    {Action::TurnUp, "W"}};
            Script(std::string("key ") + keys.at(action) + "\n");
            return;
        }
        switch (action) {
        case Action::Up: PadButton(SDL_CONTROLLER_BUTTON_DPAD_UP); return;
        case Action::Down: PadButton(SDL_CONTROLLER_BUTTON_DPAD_DOWN); return;
        case Action::Left: PadButton(SDL_CONTROLLER_BUTTON_DPAD_LEFT); return;
        case Action::Right: PadButton(SDL_CONTROLLER_BUTTON_DPAD_RIGHT); return;
        case Action::Press: PadButton(SDL_CONTROLLER_BUTTON_A); return;
        case Action::Back: PadButton(SDL_CONTROLLER_BUTTON_B); return;
        case Action::TurnRight:
        case Action::TurnUp: {
            // The right stick pushed all the way for one frame, then let go.
            const auto axis = action == Action::TurnRight ? SDL_CONTROLLER_AXIS_RIGHTX : SDL_CONTROLLER_AXIS_RIGHTY;
            PadAxis(axis, action == Action::TurnRight ? 32767 : -32768);  // SDL's y grows downwards
            player->Step();
            PadAxis(axis, 0);
            player->Step();
            return;
        }
        }
    }
    void Wait(float seconds) { player->Step(static_cast<int>(seconds / Step + 0.5f)); }

    FocusNavigator& Navigator() { return *player->GetScene().FindObjectOfType<FocusNavigator>(true); }
    PieceFocus& Pieces() { return *player->GetScene().FindObjectOfType<PieceFocus>(true); }
    std::string Top() const {
        const BaseScreen* top = game.screenManager->Top();
        return top ? top->ClassName() : "none";
    }
    std::string FocusedName() {
        const engine::PointerTarget* focused = Navigator().Focused();
        return focused ? focused->GetGameObject().Name() : "";
    }

    // The arrow presses that take the highlight from where it is to `target`, found over the
    // highlight's own moves; empty when `target` cannot be reached from here.
    std::optional<std::vector<Action>> PathTo(engine::GameObject& target) {
        PieceFocus& focus = Pieces();
        engine::GameObject* from = focus.Highlighted();
        if (!from) return std::nullopt;
        std::map<engine::GameObject*, std::vector<Action>> seen{{from, {}}};
        std::deque<engine::GameObject*> queue{from};
        while (!queue.empty()) {
            engine::GameObject* at = queue.front();
            queue.pop_front();
            if (at == &target) return seen[at];
            const std::pair<PieceFocus::Direction, Action> moves[] = {{PieceFocus::Direction::Up, Action::Up},
                                                                      {PieceFocus::Direction::Down, Action::Down},
                                                                      {PieceFocus::Direction::Left, Action::Left},
                                                                      {PieceFocus::Direction::Right, Action::Right}};
            for (const auto& [direction, action] : moves) {
                engine::GameObject* next = focus.Neighbour(*at, direction);
                if (!next || seen.contains(next)) continue;
                seen[next] = seen[at];
                seen[next].push_back(action);
                queue.push_back(next);
            }
        }
        return std::nullopt;
    }

    // Turns the board until `piece` faces the camera and the highlight can reach it, then
    // opens it with a press. False when no turn brings it round.
    bool OpenByKeys(const std::string& name, bool pad) {
        engine::GameObject& target = Piece(name).GetGameObject();
        for (int turn = 0; turn < 60; ++turn) {
            if (!Pieces().Highlighted()) Do(Action::Right, pad);  // the first press shows the highlight
            if (const auto path = PathTo(target)) {
                for (const Action a : *path) Do(a, pad);
                if (Pieces().Highlighted() != &target) {
                    ADD_FAILURE() << "the highlight went to " << (Pieces().Highlighted() ? Pieces().Highlighted()->Name() : "nothing") << ", not " << name;
                    return false;
                }
                Do(Action::Press, pad);
                return true;
            }
            Do(turn % 12 < 9 ? Action::TurnRight : Action::TurnUp, pad);
            Wait(2.5f);  // the coasting dies away
        }
        return false;
    }

    engine::EventTranslator translator;
};

}  // namespace tilvo::testing
