/*
 * Keeps the given boards in order and drops null ones at construction, so the lookups can
 * dereference each entry untested.
 */
#include "assets/BoardCatalogue.h"

#include <utility>

namespace tilvo {

BoardCatalogue::BoardCatalogue(std::vector<std::shared_ptr<BoardSO>> boards) {
    for (auto& board : boards)
        if (board) _boards.push_back(std::move(board));
}

// Scans in display order, so the first of two equal ids wins.
const BoardSO* BoardCatalogue::Find(std::string_view boardId) const {
    for (const auto& board : _boards)
        if (board->BoardId == boardId) return board.get();
    return nullptr;
}

const BoardSO* BoardCatalogue::FindOrFirst(std::string_view boardId) const {
    if (const BoardSO* board = Find(boardId)) return board;
    return _boards.empty() ? nullptr : _boards.front().get();
}

}  // namespace tilvo
