// The daily deal as the device knows it: the backend's last answer (its date, the rule its seeds
// follow, the pool of themes and the boards of that day), which lets a later day be dealt
// without the backend, the date of the daily game in progress, and the daily boards finished lately.
#pragma once

#include "persistence/DailyBoardData.h"
#include "persistence/DailyPlayData.h"

#include <string>
#include <string_view>
#include <vector>

namespace tilvo {

class DailyData {
public:
    static constexpr std::string_view ClassName = "DailyData";

    std::string date;  // of the last answer, "YYYY-MM-DD"
    std::string rule;
    std::vector<std::string> themes;  // the pool, in the backend's order
    std::vector<DailyBoardData> boards;
    std::string gameDate;  // the day the daily game in progress was dealt for; "" without one
    std::vector<DailyPlayData> plays;

    template <class Self, class Visit>
    static void Fields(Self& self, Visit&& field) {
        field("date", self.date);
        field("rule", self.rule);
        field("themes", self.themes);
        field("boards", self.boards);
        field("gameDate", self.gameDate);
        field("plays", self.plays);
    }

    void Reset();
    void Dump() const;
};

}  // namespace tilvo
