// One piece of the game in progress: its picture and whether its pair was found.
#pragma once

#include <cstdint>
#include <string_view>

namespace tilvo {

class PieceData {
public:
    static constexpr std::string_view ClassName = "PieceData";

    std::int32_t pictureIndex = -1;
    bool matched = false;

    template <class Self, class Visit>
    static void Fields(Self& self, Visit&& field) {
        field("pictureIndex", self.pictureIndex);
        field("matched", self.matched);
    }
};

}  // namespace tilvo
