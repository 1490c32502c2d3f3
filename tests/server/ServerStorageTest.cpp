/*
 * Gives the test its database and counts rows over a separate connection, without asking the
 * server. SetUp and CountRows branch on the same parameter, and CountRows needs the database SetUp
 * chose.
 */
#include "ServerStorageTest.h"

#include "MissingTool.h"
#include "server/PostgresConnection.h"

#include <sqlite3.h>

namespace tilvo::server::test {

void ServerStorageTest::SetUp() {
    if (GetParam() == "postgresql") {
        std::string why;
        _cluster = PgCluster::Shared(why);
        if (!_cluster) TILVO_SKIP_OR_FAIL_MISSING("PostgreSQL (" + why + ")");
        _db = _cluster->CreateDatabase();
    } else {
        _db = "sqlite:" + (_dir.Path() / "tilvo.db").string();
    }
}

int64_t ServerStorageTest::CountRows(const std::string& table) const {
    if (GetParam() == "postgresql") {
        tilvo::server::PostgresConnection c(_db);
        auto r = c.Run("SELECT COUNT(*) FROM " + table, {});
        return std::stoll(PQgetvalue(r.get(), 0, 0));
    }
    sqlite3* db = nullptr;
    sqlite3_open((_dir.Path() / "tilvo.db").c_str(), &db);
    sqlite3_stmt* q = nullptr;
    sqlite3_prepare_v2(db, ("SELECT COUNT(*) FROM " + table).c_str(), -1, &q, nullptr);
    // A failed prepare, as for a missing table, leaves q null and the step fails: -1, where an
    // empty table gives 0.
    const int64_t n = sqlite3_step(q) == SQLITE_ROW ? sqlite3_column_int64(q, 0) : -1;
    sqlite3_finalize(q);
    sqlite3_close(db);
    return n;
}

}  // namespace tilvo::server::test
