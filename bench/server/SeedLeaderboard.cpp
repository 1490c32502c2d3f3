// Fills a database with N players who each have one result on the benchmark's board, mode and
// theme, so "/leaderboard" ranks a realistic table. Usage: tilvo-bench-seed DB_URL N
#include "server/OpenStorage.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s DB_URL PLAYERS\n", argv[0]);
        return 2;
    }
    auto storage = tilvo::server::OpenStorage(argv[1], 1);
    const int players = std::atoi(argv[2]);
    for (int i = 0; i < players; ++i) {
        bool created = false;
        const auto account = storage->CreateAccount("seed-" + std::to_string(i), "Seed" + std::to_string(i), "{}", 1, created);
        tilvo::server::ScoreEntry e;
        e.Key = {"tilvo.board.cube2x2", "Unlimited", "tilvo.theme.food"};
        e.Score = 510 + (i * 7919) % 1320;
        e.Moves = 12 + (i * 31) % 40;
        e.Elapsed = 40.0 + (i * 13) % 200;
        e.MatchStreak = 1 + i % 12;
        e.ScoreAt = 638400000000000000LL;
        e.ReceivedAt = 1;
        storage->AddScore(account.Id, e);
    }
    std::printf("seeded %d players\n", players);
    return 0;
}
