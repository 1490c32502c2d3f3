// A daily board the player finished on a date: its first finished result is the day's entry;
// `rank` is the entry's place that day once the backend has told it (0 until then).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tilvo {

class DailyPlayData {
public:
    static constexpr std::string_view ClassName = "DailyPlayData";

    std::string date;  // "YYYY-MM-DD", UTC
    std::string boardId;
    std::int32_t score = 0;  // the entry's score
    std::int32_t rank = 0;
    std::int32_t plays = 0;  // finished games of that board that day, the entry included

    template <class Self, class Visit>
    static void Fields(Self& self, Visit&& field) {
        field("date", self.date);
        field("boardId", self.boardId);
        field("score", self.score);
        field("rank", self.rank);
        field("plays", self.plays);
    }
};

}  // namespace tilvo
