// The boards a player can choose, built once by the scene composition and handed to whoever
// looks a board up (the game manager, the theme catalogue, scoring, the selection screen).
#pragma once

#include "assets/BoardSO.h"

#include <memory>
#include <string_view>
#include <vector>

namespace tilvo {

class BoardCatalogue {
public:
    BoardCatalogue() = default;
    explicit BoardCatalogue(std::vector<std::shared_ptr<BoardSO>> boards);

    const std::vector<std::shared_ptr<BoardSO>>& Boards() const { return _boards; }  // display order
    const BoardSO* Find(std::string_view boardId) const;         // null when no board has the id
    const BoardSO* FindOrFirst(std::string_view boardId) const;  // an unknown id plays the first board; null when empty

private:
    std::vector<std::shared_ptr<BoardSO>> _boards;
};

}  // namespace tilvo
