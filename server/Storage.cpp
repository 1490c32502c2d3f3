/*
 * Ranks lists already sorted best first, in place.
 */
#include "server/Storage.h"

namespace tilvo::server {

void Storage::AssignRanks(LeaderboardLists& lists) {
    for (auto& rows : lists.ByKind) AssignRanks(rows);
}

void Storage::AssignRanks(std::vector<LeaderboardRow>& rows) {
    for (size_t i = 0; i < rows.size(); ++i) {
        // Copies the previous row's finished rank, so 90, 90, 90, 70 gives 1, 1, 1, 4.
        rows[i].Rank = i > 0 && rows[i].Value == rows[i - 1].Value ? rows[i - 1].Rank : static_cast<int>(i) + 1;
    }
}

}  // namespace tilvo::server
