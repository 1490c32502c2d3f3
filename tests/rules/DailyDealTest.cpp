// The daily deal's rule is public and shared by devices that never talk to each other: the values
// below were worked out once outside this code (python3 hashlib and a SplitMix64 of its own), so
// the rule cannot drift without a test failing.
#include "rules/DailyDeal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <set>

namespace tilvo::rules {
namespace {

using namespace std::chrono;

// Rows change one input of the seed at a time: four boards share 2027-01-04, while cube2x2 and
// cube4x4 each return on a second date. A rule that dropped the date or the board would repeat a
// value.
TEST(DailyDeal, SeedsOfKnownDaysAndBoards) {
    struct Case {
        const char* Date;
        const char* BoardId;
        std::uint64_t Seed;
    };
    const Case cases[] = {
        {"2027-01-04", "tilvo.board.cube2x2", 15252452159896147248ULL},
        {"2027-01-04", "tilvo.board.tutorial", 7232876672001673412ULL},
        {"2027-01-04", "tilvo.board.cube3x3", 898117947388942366ULL},
        {"2027-01-04", "tilvo.board.cube4x4", 7239602710595149275ULL},
        {"2026-12-31", "tilvo.board.cube2x2", 6096630215281682149ULL},
        {"2028-02-29", "tilvo.board.cube4x4", 12216958103611553736ULL},
    };
    for (const Case& c : cases) EXPECT_EQ(DailyDeal::Seed(c.Date, c.BoardId), c.Seed) << c.Date << " " << c.BoardId;
    EXPECT_EQ(DailyDeal::kRule, "tilvo-daily-1");
    EXPECT_EQ(DailyDeal::MODE, "Daily");
    EXPECT_NE(GameModes::Find("Daily"), nullptr);
}

TEST(DailyDeal, ThemeIsTheSeedModuloThePool) {
    const std::vector<std::string> pool{"a", "b", "c", "d", "e", "f", "g"};
    EXPECT_EQ(DailyDeal::Theme(15252452159896147248ULL, pool), "d");  // % 7 == 3
    EXPECT_EQ(DailyDeal::Theme(7232876672001673412ULL, pool), "g");   // % 7 == 6
    EXPECT_EQ(DailyDeal::Theme(898117947388942366ULL, pool), "c");    // % 7 == 2
    // Any seed modulo a pool of one is 0, even the largest. An empty pool has no modulus to divide
    // by, so the answer is an empty name.
    EXPECT_EQ(DailyDeal::Theme(UINT64_MAX, {"only"}), "only");
    EXPECT_EQ(DailyDeal::Theme(42, {}), "");
}

TEST(DailyDeal, GeneratorIsSplitMix64WithUnbiasedBounds) {
    DailyDeal::Random zero(0);
    EXPECT_EQ(zero.Next(), 0xe220a8397b1dcdafULL);
    EXPECT_EQ(zero.Next(), 0x6e789e6aa1b965f4ULL);
    EXPECT_EQ(zero.Next(), 0x06c45d188009454fULL);
    // 2^64 mod (2^63 + 1) is 2^63 - 1: the two draws below it are thrown away, the third is taken.
    DailyDeal::Random rejecting(0x9E3779B97F4A7C15ULL);
    // This seed is one SplitMix64 step past zero, so its draws continue the sequence above:
    // 0x6e78... and 0x06c4... are rejected, and 0xf88bb8a8724c81ec less 2^63 + 1 leaves
    // 0x788bb8a8724c81eb. The Next() after it shows that Below used up exactly three draws.
    EXPECT_EQ(rejecting.Below((1ULL << 63) + 1), 0x788bb8a8724c81ebULL);
    EXPECT_EQ(rejecting.Next(), 0x1b39896a51a8749bULL);
    DailyDeal::Random any(7);
    // A bound of 0 leaves no value to give and nothing to divide by; the agreed answer is 0.
    EXPECT_EQ(any.Below(0), 0u);
    EXPECT_EQ(any.Below(1), 0u);
}

// Shuffles 0 to count - 1 with a generator made for this call, so the order depends on seed and
// count alone.
std::vector<int> Shuffled(std::uint64_t seed, int count) {
    std::vector<int> items(static_cast<std::size_t>(count));
    std::iota(items.begin(), items.end(), 0);
    DailyDeal::Random(seed).Shuffle(items);
    return items;
}

TEST(DailyDeal, ShuffleIsAFixedPermutationOfTheSeed) {
    EXPECT_EQ(Shuffled(DailyDeal::Seed("2027-01-04", "tilvo.board.cube2x2"), 12),
              (std::vector<int>{7, 3, 4, 0, 11, 6, 2, 10, 5, 9, 1, 8}));
    EXPECT_EQ(Shuffled(1234567, 10), (std::vector<int>{2, 0, 6, 1, 4, 5, 3, 8, 9, 7}));

    // A 4 x 4 board deals 96 pieces: every one once, the same for the same seed, another order for
    // another day or board.
    const std::uint64_t seed = DailyDeal::Seed("2027-01-04", "tilvo.board.cube4x4");
    const std::vector<int> deal = Shuffled(seed, 96);
    std::vector<int> sorted = deal;
    std::sort(sorted.begin(), sorted.end());
    std::vector<int> identity(96);
    std::iota(identity.begin(), identity.end(), 0);
    // Sorting back to 0..95 proves that no piece was lost or dealt twice; the next check rules out
    // a shuffle that does nothing.
    EXPECT_EQ(sorted, identity);
    EXPECT_NE(deal, identity);
    EXPECT_EQ(Shuffled(seed, 96), deal);
    std::set<std::vector<int>> others{deal};
    for (const char* date : {"2027-01-03", "2027-01-05", "2028-01-04"}) others.insert(Shuffled(DailyDeal::Seed(date, "tilvo.board.cube4x4"), 96));
    others.insert(Shuffled(DailyDeal::Seed("2027-01-04", "tilvo.board.cube3x3"), 96));
    // A set drops equal orders, so five left means the first deal, three other dates and one other
    // board all differ.
    EXPECT_EQ(others.size(), 5u);

    std::vector<int> none;
    DailyDeal::Random(seed).Shuffle(none);
    std::vector<int> one{5};
    DailyDeal::Random(seed).Shuffle(one);
    EXPECT_EQ(one, std::vector<int>{5});
}

TEST(DailyDeal, DateTurnsAtUtcMidnight) {
    struct Case {
        sys_days Day;
        seconds Into;
        const char* Date;
    };
    // 86399 s is a day's last second and 86400 s the next day's first. The 1969 row lies one
    // second before the epoch, where a division truncating toward zero would give 1970-01-01; the
    // day has to be rounded down.
    const Case cases[] = {
        {2027y / January / 4, 0s, "2027-01-04"},
        {2027y / January / 4, 86399s, "2027-01-04"},
        {2027y / January / 4, 86400s, "2027-01-05"},
        {2026y / December / 31, 86399s, "2026-12-31"},
        {2026y / December / 31, 86400s, "2027-01-01"},
        {2028y / February / 28, 86400s, "2028-02-29"},
        {2027y / February / 28, 86400s, "2027-03-01"},
        {1969y / December / 31, 86399s, "1969-12-31"},
    };
    for (const Case& c : cases) EXPECT_EQ(DailyDeal::Date(system_clock::time_point(c.Day) + c.Into), c.Date) << c.Date;
    // A fraction of a second before midnight still belongs to the old day, so the time must not be
    // rounded up to a whole second first.
    EXPECT_EQ(DailyDeal::Date(system_clock::time_point(sys_days(2027y / January / 5)) - 1ms), "2027-01-04");
}

TEST(DailyDeal, YesterdayAcrossMonthAndYearEnds) {
    struct Case {
        const char* Date;
        const char* Yesterday;
    };
    // 2000 is a leap year and 2100 is not, which covers both century rules. "+027-01-04" and
    // "2027-01-0x" have the right length and dashes, so the digits have to be checked as well.
    const Case cases[] = {
        {"2027-01-04", "2027-01-03"}, {"2027-01-01", "2026-12-31"}, {"2027-03-01", "2027-02-28"},
        {"2028-03-01", "2028-02-29"}, {"2027-05-01", "2027-04-30"}, {"2000-03-01", "2000-02-29"},
        {"2100-03-01", "2100-02-28"},
        // not days: nothing to go back from
        {"", ""}, {"2027-1-04", ""}, {"2027-02-29", ""}, {"2027-13-01", ""}, {"2027-00-10", ""},
        {"2027-01-32", ""}, {"2027/01/04", ""}, {"2027-01-04 ", ""}, {"+027-01-04", ""}, {"2027-01-0x", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(DailyDeal::Yesterday(c.Date), c.Yesterday) << "'" << c.Date << "'";
    EXPECT_EQ(DailyDeal::ParseDate("2027-01-04"), sys_days(2027y / January / 4));
}

}  // namespace
}  // namespace tilvo::rules
