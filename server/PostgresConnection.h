// One libpq connection; statements are prepared on it the first time their SQL is used,
// and every value travels as a separate parameter. Every wait on the database has a deadline:
// connecting ends at the one given, the server's own statement_timeout cancels a statement that
// runs long, and a database that does not answer at all (stopped, or its host gone) is given up
// on by Abandon() from the pool's watch, which wakes the waiting call by shutting the socket.
#pragma once

#include <libpq-fe.h>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tilvo::server {

struct PgResultDeleter {
    void operator()(PGresult* r) const { PQclear(r); }
};
using PgResult = std::unique_ptr<PGresult, PgResultDeleter>;

class PostgresConnection {
public:
    using Clock = std::chrono::steady_clock;

    // Throws StorageUnavailable when the database cannot be reached by `deadline` (or within the
    // connect timeout). `statementTimeout` of zero lets statements run as long as they take.
    explicit PostgresConnection(const std::string& url, std::chrono::milliseconds statementTimeout = {},
                                Clock::time_point deadline = Clock::time_point::max());
    ~PostgresConnection();
    PostgresConnection(const PostgresConnection&) = delete;
    PostgresConnection& operator=(const PostgresConnection&) = delete;

    // From another thread: the call waiting on this connection ends with StorageUnavailable, and
    // the connection is of no further use. Waits stay plain blocking ones (a wait with a time-out
    // costs every query a timer), and this ends them.
    void Abandon();
    // A failure that lost the connection throws StorageUnavailable; any other StorageError.
    PgResult Run(const std::string& sql, const std::vector<std::string>& params);  // prepared, parameters bound
    void Execute(const std::string& sql);  // schema and transaction control only: no values ever go in here
    bool Lost() const;                     // the server went away or did not answer; the connection is of no further use

private:
    [[noreturn]] void Fail(const char* what) const;
    PgResult Await(const char* what);  // the sent command's result
    bool WaitFor(bool write);           // while connecting; false once the deadline has passed

    PGconn* _conn = nullptr;
    std::atomic<bool> _abandoned{false};  // a reply did not come in time: whatever comes later belongs to nothing
    Clock::time_point _deadline = Clock::time_point::max();
    std::map<std::string, std::string> _prepared;  // SQL -> statement name
};

}  // namespace tilvo::server
