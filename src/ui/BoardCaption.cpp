/*
 * Builds the caption text; a board without a name falls back to its id, and an empty mode drops
 * the separator.
 */
#include "ui/BoardCaption.h"

namespace tilvo {

std::string BoardCaption::Of(const BoardCatalogue* boards, const std::string& boardId, const std::string& mode) {
    const BoardSO* board = boards ? boards->Find(boardId) : nullptr;
    const std::string name = board && !board->Name.empty() ? board->Name : boardId;
    return mode.empty() ? name : name + " \u00b7 " + mode;
}

}  // namespace tilvo
