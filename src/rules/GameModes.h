// The game modes. Every game is played in "Unlimited" or, for the day's shared deal, "Daily"; the
// mode only keys statistics, results and leaderboards, no rule of play depends on it.
#pragma once

#include <array>
#include <string_view>

namespace tilvo::rules {

struct GameMode {
    std::string_view Name;
    int Id = 0;
};

class GameModes {
public:
    static constexpr GameMode UNLIMITED{"Unlimited", 0};
    static constexpr GameMode TIME_LIMITED{"Time Limited", 1};
    static constexpr GameMode RELAXED{"Relaxed", 2};
    static constexpr GameMode DAILY{"Daily", 3};  // a daily deal's game (rules/DailyDeal)
    static constexpr std::array<GameMode, 4> ALL{UNLIMITED, TIME_LIMITED, RELAXED, DAILY};

    // Null for a name that is none of them.
    static constexpr const GameMode* Find(std::string_view name) {
        for (const GameMode& mode : ALL)
            if (mode.Name == name) return &mode;
        return nullptr;
    }
};

}  // namespace tilvo::rules
