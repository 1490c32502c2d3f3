// The rows the storage engines read and write.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tilvo::server {

struct Account {
    int64_t Id = 0;
    std::string LocalId;
    std::string Name;
};

struct TokenOwner {
    int64_t AccountId = 0;
    int64_t ExpiresAt = 0;  // Unix seconds
};

struct ScoreKey {
    std::string BoardId;
    std::string Mode;
    std::string ThemeId;
};

struct ScoreEntry {
    ScoreKey Key;
    int Score = 0;
    int Moves = 0;
    double Elapsed = 0;
    int MatchStreak = 0;
    int MismatchStreak = 0;
    int64_t ScoreAt = 0;     // the client's ticks
    int64_t ReceivedAt = 0;  // server time, Unix seconds
};

struct BestScore {
    ScoreKey Key;
    int Score = 0;
    int Moves = 0;
    double Time = 0;
    int MatchStreak = 0;
    int Games = 0;
};

enum class LeaderboardKind { Score = 0, Time = 1, Moves = 2 };

struct LeaderboardRow {
    int64_t AccountId = 0;
    std::string Name;
    double Value = 0;
    int Rank = 0;
    std::string PictureUrl;  // of the account's linked identity; empty for guests
};

// The three lists of one board, mode and theme, indexed by LeaderboardKind, each best first.
struct LeaderboardLists {
    std::array<std::vector<LeaderboardRow>, 3> ByKind;
};

// An account's entry of a day's daily deal on one board: its first finished result of that day.
struct DailyEntry {
    std::string Date;  // "YYYY-MM-DD", UTC
    std::string BoardId;
    std::string ThemeId;
    int Score = 0;
    int Moves = 0;
    double Elapsed = 0;
    int MatchStreak = 0;
    int64_t ScoreAt = 0;     // the client's ticks
    int64_t ReceivedAt = 0;  // server time, Unix seconds
};

struct DailyOutcome {
    bool Entered = false;  // the result is the account's entry of the day (or, sent again, was)
    int Rank = 0;          // of the account's entry in the day's board, by score; 0 when there is none
};

// A verified sign-in identity: `Provider` ("facebook", "google", "apple") and its user id.
struct IdentityLink {
    std::string Provider;
    std::string Subject;
    std::string Name;        // shown for the account; empty keeps the name it has
    std::string PictureUrl;  // likewise
    int64_t LinkedAt = 0;
};

struct EventRecord {
    int64_t Time = 0;
    std::string Name;
    std::string User;
    std::string Data;
    int64_t ReceivedAt = 0;
};

}  // namespace tilvo::server
