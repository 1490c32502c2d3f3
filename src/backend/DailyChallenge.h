// The day's shared deal as this device plays it. The backend's `/daily` answer (fetched at
// start-up) is kept in the local save; from it the deal of any day follows: the answer's own
// boards for its date, and for a later day offline the answer's rule and theme pool with the
// shared seed rule (rules/DailyDeal), so no answer is needed again until the rule changes.
// Also what the player did with the deal: the date the daily game in progress was dealt for,
// and per date and board whether it was finished (the first finish is the day's entry, later
// ones are practice) with the entry's rank once the backend has told it.
#pragma once

#include "persistence/DailyData.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tilvo {

class WebHelper;

class DailyChallenge {
public:
    struct Deal {
        std::string date;  // "YYYY-MM-DD", UTC
        std::string boardId;
        std::string themeId;
        std::uint64_t seed = 0;
    };

    // Bounds on an answer: more is refused as a whole (the catalogue has a handful of each).
    static constexpr std::size_t MAX_BOARDS = 64;
    static constexpr std::size_t MAX_THEMES = 256;

    static DailyChallenge& Current();

    // GET "/daily?" through `helper` (the scene's when null); a usable answer replaces the kept one.
    void Retrieve(WebHelper* helper = nullptr);
    // The reply to that request; false when it was not taken (failure, error reply, malformed).
    bool TakeAnswer(bool error, const std::string& text);

    static std::string Today();  // the UTC date now, by the game's clock

    // The deal of every board of the kept answer on `date`; empty without an answer that can
    // give it (none yet, or an unknown rule on another day than its own).
    std::vector<Deal> Deals(const std::string& date) const;
    std::optional<Deal> DealFor(const std::string& date, const std::string& boardId) const;

    // The finished record of a board on a date; null when it was not finished that day.
    const DailyPlayData* Played(const std::string& date, const std::string& boardId) const;
    // A daily game finished: true when it is the day's entry (the board's first finish that day).
    bool RecordFinish(const std::string& date, const std::string& boardId, int score);
    // The backend's reply to a daily result: the entry's rank of the day (0: not told).
    void RecordRank(const std::string& date, const std::string& boardId, int rank);

    // The daily game in progress: the day it was dealt for ("" without one).
    const std::string& GameDate() const;
    void SetGameDate(const std::string& date);

    // Changes whenever the answer or a play changes, so what shows them can refresh.
    std::uint64_t Revision() const { return _revision; }

private:
    DailyChallenge() = default;
    static DailyData& Data();  // the local save's record
    void Changed();

    std::uint64_t _revision = 1;
};

}  // namespace tilvo
