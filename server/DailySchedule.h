// The daily deal as the server keeps it: the pool of themes a day's theme is picked from, the
// days a result may be entered for or a leaderboard read of, and the "/daily" answer. The deal
// itself follows from the date and board by the shared rule (rules/DailyDeal).
#pragma once

#include "server/ThemeCatalog.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tilvo::server {

class DailySchedule {
public:
    static constexpr std::string_view BUILTIN_LABEL = "builtin";  // the themes every installed game has
    static constexpr int64_t ENTRY_DAYS_BACK = 1;                 // a result counts for today or yesterday (UTC)
    static constexpr int64_t LEADERBOARD_DAYS_BACK = 30;          // how far back a day's leaderboard is read and kept

    // The pool: the built-in themes with pictures for every board, ordered by theme id.
    explicit DailySchedule(const ThemeCatalog& themes);

    const std::vector<std::string>& Pool() const { return _pool; }
    std::string ThemeFor(std::string_view date, std::string_view boardId) const;  // empty with an empty pool

    // The whole "/daily" answer of a day, and its ETag (it changes with the day and the pool).
    std::string ReplyText(std::string_view date) const;
    std::string ETag(std::string_view date) const;

    static std::string Today(int64_t nowSeconds);             // the UTC date of Unix seconds
    static int64_t SecondsToMidnight(int64_t nowSeconds);     // until the next UTC day, 1 to 86400
    // Days from date to today: 0 today, 1 yesterday, negative ahead; nothing for a text that is no date.
    static std::optional<int64_t> DaysBack(std::string_view date, int64_t nowSeconds);

    struct Refusal {
        std::string Code;
        std::string Message;
    };
    // Why a daily result for date, board and theme cannot be entered at nowSeconds; nothing when it can.
    std::optional<Refusal> CheckEntry(std::string_view date, std::string_view boardId, std::string_view themeId, int64_t nowSeconds) const;

private:
    std::vector<std::string> _pool;
    std::string _poolDigest;  // part of every ETag
};

}  // namespace tilvo::server
