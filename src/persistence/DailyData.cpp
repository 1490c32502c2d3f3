/*
 * Resets the daily deal by assigning a default-built record, which covers fields added later, and
 * logs a summary.
 */
#include "persistence/DailyData.h"

#include "engine/core/Log.h"

namespace tilvo {

void DailyData::Reset() { *this = DailyData{}; }

void DailyData::Dump() const {
    engine::Log::Info("DAILY {0} {1}: {2} boards, {3} themes; game of {4}; {5} played", date, rule, boards.size(), themes.size(),
                      gameDate.empty() ? "none" : gameDate, plays.size());
}

}  // namespace tilvo
