#include "server/Storage.h"

#include "server/PostgresStorage.h"
#include "server/SqliteStorage.h"

namespace tilvo::server {

std::unique_ptr<Storage> Storage::Open(const std::string& url, int poolSize, std::chrono::milliseconds timeout) {
    if (url.rfind("sqlite:", 0) == 0) return std::make_unique<SqliteStorage>(url.substr(7), timeout);
    if (url.rfind("postgresql://", 0) == 0 || url.rfind("postgres://", 0) == 0) return std::make_unique<PostgresStorage>(url, poolSize, timeout);
    throw StorageError("unknown database URL (use sqlite:PATH or postgresql://...)");
}

void Storage::AssignRanks(LeaderboardLists& lists) {
    for (auto& rows : lists.ByKind) AssignRanks(rows);
}

void Storage::AssignRanks(std::vector<LeaderboardRow>& rows) {
    for (size_t i = 0; i < rows.size(); ++i) {
        rows[i].Rank = i > 0 && rows[i].Value == rows[i - 1].Value ? rows[i - 1].Rank : static_cast<int>(i) + 1;
    }
}

}  // namespace tilvo::server
