/*
 * Works out which theme each board has on a given day, and whether a submitted daily result fits
 * that day. The constructor fixes the pool and its digest, and the rest is computed per call from
 * the date, the board and the pool, with nothing stored per day. The clock is never read here:
 * callers pass Unix seconds.
 */
#include "server/DailySchedule.h"

#include "server/Crypto.h"
#include "server/Reply.h"

#include "rules/Boards.h"
#include "rules/DailyDeal.h"

#include <algorithm>
#include <chrono>

namespace tilvo::server {

namespace {
constexpr int64_t SECONDS_PER_DAY = 24 * 3600;

std::chrono::system_clock::time_point At(int64_t nowSeconds) { return std::chrono::system_clock::time_point(std::chrono::seconds(nowSeconds)); }
}  // namespace

DailySchedule::DailySchedule(const ThemeCatalog& themes) {
    int pictures = 0;
    // The board with the most pairs sets the bar, so one pool can serve every board.
    for (const rules::Board& board : rules::Boards::ALL) pictures = std::max(pictures, board.Pairs());
    for (const ThemeEntry& theme : themes.Themes()) {
        if (theme.Label == BUILTIN_LABEL && theme.PictureCount >= pictures) _pool.push_back(theme.ThemeId);
    }
    // By id, not by the catalogue's order: editing the theme list must not move every day's theme.
    std::sort(_pool.begin(), _pool.end());
    // unique drops only equal neighbours, so it depends on the sort before it.
    _pool.erase(std::unique(_pool.begin(), _pool.end()), _pool.end());
    // The digest covers the rule's name as well as the ids, so a change of either gives new ETags.
    // The line breaks keep the ids "ab", "c" apart from "a", "bc".
    std::string joined(rules::DailyDeal::kRule);
    for (const std::string& id : _pool) joined += "\n" + id;
    _poolDigest = Crypto::Sha256Hex(joined).substr(0, 16);
}

std::string DailySchedule::ThemeFor(std::string_view date, std::string_view boardId) const {
    return rules::DailyDeal::Theme(rules::DailyDeal::Seed(date, boardId), _pool);
}

std::string DailySchedule::ReplyText(std::string_view date) const {
    Json reply = Reply::Success();
    reply["date"] = date;
    reply["rule"] = rules::DailyDeal::kRule;
    reply["themes"] = _pool;
    reply["boards"] = Json::array();
    for (const rules::Board& board : rules::Boards::ALL) {
        // The same seed and pool as in ThemeFor, so the theme announced here is the one CheckEntry
        // later demands.
        const std::uint64_t seed = rules::DailyDeal::Seed(date, board.BoardId);
        // A string: a JSON number loses integers beyond 2^53 in most readers.
        reply["boards"].push_back(Json{{"boardId", board.BoardId}, {"themeId", rules::DailyDeal::Theme(seed, _pool)}, {"seed", std::to_string(seed)}});
    }
    return reply.dump();
}

std::string DailySchedule::ETag(std::string_view date) const { return "\"daily-" + std::string(date) + "-" + _poolDigest + "\""; }

std::string DailySchedule::Today(int64_t nowSeconds) { return rules::DailyDeal::Date(At(nowSeconds)); }

int64_t DailySchedule::SecondsToMidnight(int64_t nowSeconds) {
    // % keeps the sign of a negative time, hence the second round: -1 becomes 86399, leaving 1
    // second. Exactly at midnight the result is a full 86400, not 0.
    const int64_t into = ((nowSeconds % SECONDS_PER_DAY) + SECONDS_PER_DAY) % SECONDS_PER_DAY;
    return SECONDS_PER_DAY - into;
}

std::optional<int64_t> DailySchedule::DaysBack(std::string_view date, int64_t nowSeconds) {
    const auto day = rules::DailyDeal::ParseDate(date);
    if (!day) return std::nullopt;
    // Both sides are whole UTC days, so the hour does not matter: at second 90000 today is day 1,
    // and the date of day 0 is 1 back.
    const auto today = std::chrono::floor<std::chrono::days>(At(nowSeconds));
    return (today - *day).count();
}

std::optional<DailySchedule::Refusal> DailySchedule::CheckEntry(std::string_view date, std::string_view boardId, std::string_view themeId,
                                                                int64_t nowSeconds) const {
    const auto back = DaysBack(date, nowSeconds);
    // Tested before the theme, so ThemeFor is only asked about a date that parsed. With
    // ENTRY_DAYS_BACK at 1, only 0 and 1 pass.
    if (!back || *back < 0 || *back > ENTRY_DAYS_BACK) return Refusal{"DAILY-EDATE", "a daily result counts for today or yesterday (UTC) only"};
    if (themeId != ThemeFor(date, boardId)) return Refusal{"DAILY-ETHEME", "the theme is not that day's theme for the board"};
    return std::nullopt;
}

}  // namespace tilvo::server
