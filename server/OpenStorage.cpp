/*
 * Chooses the engine by the URL's case-sensitive prefix and hands it the timeout; any other prefix
 * throws.
 */
#include "server/OpenStorage.h"

#include "server/PostgresStorage.h"
#include "server/SqliteStorage.h"

namespace tilvo::server {

std::unique_ptr<Storage> OpenStorage(const std::string& url, int poolSize, std::chrono::milliseconds timeout) {
    // Skips the 7 characters of the prefix: "sqlite:a.db" passes on "a.db"; poolSize goes unused.
    if (url.rfind("sqlite:", 0) == 0) return std::make_unique<SqliteStorage>(url.substr(7), timeout);
    if (url.rfind("postgresql://", 0) == 0 || url.rfind("postgres://", 0) == 0) return std::make_unique<PostgresStorage>(url, poolSize, timeout);
    throw StorageError("unknown database URL (use sqlite:PATH or postgresql://...)");
}

}  // namespace tilvo::server
