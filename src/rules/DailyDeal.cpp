/*
 * Derives a day's deal from nothing but a date and a board id. Seed hashes the two into one
 * number; Theme picks a theme from it, and a Random started with it can shuffle. Date and
 * ParseDate convert between calendar days and their text. Only Random keeps state, so the order of
 * its draws matters.
 */
#include "rules/DailyDeal.h"

#include "engine/serialization/Sha256.h"

#include <charconv>
#include <cstdio>
#include <utility>

namespace tilvo::rules {

std::uint64_t DailyDeal::Seed(std::string_view date, std::string_view boardId) {
    std::string text;
    text.reserve(kRule.size() + date.size() + boardId.size() + 2);
    // The separators keep the date and the board id apart in the hashed text. The date is taken as
    // given, so another spelling of the same day gives another seed.
    text.append(kRule).append("|").append(date).append("|").append(boardId);
    // The first 16 hex digits are the first 8 bytes, most significant first.
    const std::string hex = engine::Sha256::Hex(text).substr(0, 16);
    std::uint64_t seed = 0;
    std::from_chars(hex.data(), hex.data() + hex.size(), seed, 16);
    return seed;
}

std::string DailyDeal::Theme(std::uint64_t seed, const std::vector<std::string>& pool) {
    if (pool.empty()) return {};
    // A seed of 17 and five themes give index 2; adding or moving a theme can change the pick of
    // an existing seed.
    return pool[seed % pool.size()];
}

std::string DailyDeal::Date(std::chrono::system_clock::time_point time) {
    // Floor goes back to the earlier midnight even before 1970, where a cast would round towards
    // zero into the next day.
    return Date(std::chrono::floor<std::chrono::days>(time));
}

std::string DailyDeal::Date(std::chrono::sys_days day) {
    const std::chrono::year_month_day date(day);
    char text[16];
    std::snprintf(text, sizeof(text), "%04d-%02u-%02u", static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                  static_cast<unsigned>(date.day()));
    return text;
}

std::optional<std::chrono::sys_days> DailyDeal::ParseDate(std::string_view date) {
    if (date.size() != 10 || date[4] != '-' || date[7] != '-') return std::nullopt;
    auto number = [date](std::size_t at, std::size_t length) -> std::optional<int> {
        int value = 0;
        for (std::size_t i = at; i < at + length; ++i) {
            if (date[i] < '0' || date[i] > '9') return std::nullopt;
            value = value * 10 + (date[i] - '0');
        }
        return value;
    };
    const auto year = number(0, 4);
    const auto month = number(5, 2);
    const auto day = number(8, 2);
    if (!year || !month || !day) return std::nullopt;
    const std::chrono::year_month_day ymd{std::chrono::year(*year), std::chrono::month(static_cast<unsigned>(*month)),
                                          std::chrono::day(static_cast<unsigned>(*day))};
    // Rejects days such as February 30, which the conversion below would roll into March.
    if (!ymd.ok()) return std::nullopt;
    return std::chrono::sys_days(ymd);
}

std::string DailyDeal::Yesterday(std::string_view date) {
    const auto day = ParseDate(date);
    if (!day) return {};
    return Date(*day - std::chrono::days(1));
}

std::uint64_t DailyDeal::Random::Next() {
    _state += 0x9E3779B97F4A7C15ULL;
    std::uint64_t z = _state;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

std::uint64_t DailyDeal::Random::Below(std::uint64_t bound) {
    if (bound == 0) return 0;
    // 2^64 mod bound, computed without 128-bit arithmetic.
    const std::uint64_t threshold = (0 - bound) % bound;
    // For a bound of 6 the threshold is 4: draws 0 to 3 are thrown away, and the 2^64 - 4 values
    // left divide evenly by 6.
    std::uint64_t value = Next();
    while (value < threshold) value = Next();
    return value % bound;
}

void DailyDeal::Random::Shuffle(std::vector<int>& items) {
    // Three items take Below(3) for the last place, then Below(2) for the middle one; a list of
    // none or one takes no draw.
    for (std::size_t i = items.size(); i > 1; --i) {
        const std::size_t j = static_cast<std::size_t>(Below(i));
        std::swap(items[i - 1], items[j]);
    }
}

}  // namespace tilvo::rules
