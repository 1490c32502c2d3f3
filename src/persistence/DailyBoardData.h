// One board of a day's deal as the backend named it: the board, the day's theme for it and the
// seed its pieces are dealt from (decimal text: the value is a full 64-bit number).
#pragma once

#include <string>
#include <string_view>

namespace tilvo {

class DailyBoardData {
public:
    static constexpr std::string_view ClassName = "DailyBoardData";

    std::string boardId;
    std::string themeId;
    std::string seed;

    template <class Self, class Visit>
    static void Fields(Self& self, Visit&& field) {
        field("boardId", self.boardId);
        field("themeId", self.themeId);
        field("seed", self.seed);
    }
};

}  // namespace tilvo
