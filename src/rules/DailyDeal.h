// The daily deal: one board a day, the same for every player. Everything about a day's deal follows
// from its date and board through a public rule (a hash of kRule, the date and the board id), so a
// device offline deals what the server would answer and anyone can recompute a day's seed.
#pragma once

#include "rules/GameModes.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tilvo::rules {

class DailyDeal {
public:
    static constexpr std::string_view kRule = "tilvo-daily-1";  // the fixed text every seed hashes
    static constexpr std::string_view MODE = GameModes::DAILY.Name;

    // The first 8 bytes, big-endian, of SHA-256(kRule + "|" + date + "|" + boardId); date "YYYY-MM-DD".
    static std::uint64_t Seed(std::string_view date, std::string_view boardId);
    // pool[seed % pool.size()]; empty for an empty pool. The pool's order is part of the rule.
    static std::string Theme(std::uint64_t seed, const std::vector<std::string>& pool);

    // "YYYY-MM-DD" of the UTC day the time falls in.
    static std::string Date(std::chrono::system_clock::time_point time);
    static std::string Date(std::chrono::sys_days day);
    // The day of a strict "YYYY-MM-DD" (four-digit year, a real calendar day); nothing otherwise.
    static std::optional<std::chrono::sys_days> ParseDate(std::string_view date);
    // The day before date; empty when date is not a day.
    static std::string Yesterday(std::string_view date);

    // The deal's own generator: SplitMix64 from the seed, the same on every platform, never the
    // platform's random source.
    class Random {
    public:
        explicit Random(std::uint64_t seed) : _state(seed) {}

        std::uint64_t Next();
        // Uniform in [0, bound): draws below 2^64 mod bound are rejected, so no value is favoured.
        // 0 for a bound of 0.
        std::uint64_t Below(std::uint64_t bound);
        // Fisher-Yates from the back: for i = n-1 down to 1, swap items[i] with items[Below(i + 1)].
        void Shuffle(std::vector<int>& items);

    private:
        std::uint64_t _state;
    };
};

}  // namespace tilvo::rules
