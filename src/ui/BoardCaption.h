// What a page of results is for, as the score screens name it: the board and the mode,
// "Cube 4x4 · Unlimited"; a board the catalogue does not know is named by its id.
#pragma once

#include "assets/BoardCatalogue.h"

#include <string>

namespace tilvo {

class BoardCaption {
public:
    static std::string Of(const BoardCatalogue* boards, const std::string& boardId, const std::string& mode);
};

}  // namespace tilvo
