// The best-scores repair: replaces the statistics with the account's bests held by the backend.
#pragma once

#include "backend/ApiData.h"

#include <cstddef>
#include <vector>

namespace tilvo {

class UserUtils {
public:
    static void RepairMyScores();  // the restore-scores command; refused unless logged in and not in error
    // Clears the statistics and merges each backend best in order, with its game count (not saved).
    // At most MaxStatisticsEntries() different entries are made; scores for further ones are left
    // out with one warning.
    static void RebuildStatistics(const std::vector<ApiData::Score>& scores);
    static std::size_t MaxStatisticsEntries();  // boards x modes x the themes the catalogue knows (at least one)
};

}  // namespace tilvo
