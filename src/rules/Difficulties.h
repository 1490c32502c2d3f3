// The four difficulties a board can have, and the base score each gives every found pair.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace tilvo::rules {

struct Difficulty {
    std::string_view Name;       // compared exactly, case-sensitive
    std::int32_t BaseScore = 0;  // points of every found pair
};

class Difficulties {
public:
    static constexpr Difficulty TUTORIAL{"Tutorial", 1};
    static constexpr Difficulty NORMAL{"Normal", 10};
    static constexpr Difficulty EXPERT{"Expert", 25};
    static constexpr Difficulty HARDCORE{"Hardcore", 50};
    static constexpr std::array<Difficulty, 4> ALL{TUTORIAL, NORMAL, EXPERT, HARDCORE};

    // Null for a name that is none of the four.
    static constexpr const Difficulty* Find(std::string_view name) {
        for (const Difficulty& difficulty : ALL)
            if (difficulty.Name == name) return &difficulty;
        return nullptr;
    }
};

}  // namespace tilvo::rules
