#include "server/PostgresConnection.h"

#include "server/Storage.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string_view>

namespace tilvo::server {

namespace {
// Seconds a connection attempt may take, unless the URL says otherwise: a database host that does
// not answer must not hold a request for the system's TCP timeout.
constexpr const char* CONNECT_TIMEOUT_SECONDS = "3";
// An idle pooled connection whose host has gone is noticed within about 15 s instead of hours.
constexpr const char* KEEPALIVE_IDLE_SECONDS = "5";
constexpr const char* KEEPALIVE_INTERVAL_SECONDS = "2";
constexpr const char* KEEPALIVE_COUNT = "5";

// The connect_timeout in force, the URL's if it gives one; libpq counts less than 2 s as 2.
int64_t ConnectTimeoutSeconds(PGconn* conn) {
    int64_t seconds = 3;
    if (!conn) return seconds;
    PQconninfoOption* options = PQconninfo(conn);
    for (PQconninfoOption* o = options; o && o->keyword; ++o) {
        if (std::string_view(o->keyword) == "connect_timeout" && o->val && *o->val) seconds = std::max<int64_t>(2, std::atoll(o->val));
    }
    PQconninfoFree(options);
    return seconds;
}
}  // namespace

PostgresConnection::PostgresConnection(const std::string& url, std::chrono::milliseconds statementTimeout, Clock::time_point deadline)
    : _deadline(deadline) {
    const std::string options = statementTimeout.count() > 0 ? "-c statement_timeout=" + std::to_string(statementTimeout.count()) : std::string();
    // Keywords are read in order and later ones win, so a connect_timeout in the URL stays.
    const char* keywords[] = {"connect_timeout", "keepalives", "keepalives_idle", "keepalives_interval", "keepalives_count", "options", "dbname", nullptr};
    const char* values[] = {CONNECT_TIMEOUT_SECONDS, "1", KEEPALIVE_IDLE_SECONDS, KEEPALIVE_INTERVAL_SECONDS, KEEPALIVE_COUNT, options.c_str(), url.c_str(), nullptr};
    _conn = PQconnectStartParams(keywords, values, 1);
    // libpq keeps connect_timeout only when it waits itself; here it bounds the polling below.
    const Clock::time_point callDeadline = _deadline;
    _deadline = std::min(callDeadline, Clock::now() + std::chrono::seconds(ConnectTimeoutSeconds(_conn)));
    PostgresPollingStatusType state = PGRES_POLLING_WRITING;
    bool inTime = true;
    while (_conn && PQstatus(_conn) != CONNECTION_BAD && state != PGRES_POLLING_OK && state != PGRES_POLLING_FAILED) {
        if (!WaitFor(state == PGRES_POLLING_WRITING)) {
            inTime = false;
            break;
        }
        state = PQconnectPoll(_conn);
    }
    if (!_conn || state != PGRES_POLLING_OK || PQstatus(_conn) != CONNECTION_OK) {
        const std::string message = !_conn ? "out of memory" : inTime ? PQerrorMessage(_conn) : "no answer in time";
        PQfinish(_conn);
        _conn = nullptr;
        throw StorageUnavailable("cannot connect to PostgreSQL: " + message);
    }
    _deadline = callDeadline;
    Execute("SET client_min_messages TO WARNING");
}

PostgresConnection::~PostgresConnection() {
    if (_conn) PQfinish(_conn);
}

bool PostgresConnection::Lost() const { return _abandoned.load() || PQstatus(_conn) != CONNECTION_OK; }

void PostgresConnection::Fail(const char* what) const {
    const std::string message = std::string(what) + ": " + PQerrorMessage(_conn);
    if (Lost()) throw StorageUnavailable(message);
    throw StorageError(message);
}

bool PostgresConnection::WaitFor(bool write) {
    const int fd = PQsocket(_conn);
    if (fd < 0) return true;  // libpq reports the failure itself
    for (;;) {
        const auto now = Clock::now();
        if (now >= _deadline) return false;
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(_deadline - now).count();
        pollfd p{fd, static_cast<short>(write ? POLLOUT : POLLIN), 0};
        const int ready = ::poll(&p, 1, static_cast<int>(std::min<int64_t>(left, 60'000)));
        if (ready > 0 || (ready < 0 && errno != EINTR)) return true;
    }
}

void PostgresConnection::Abandon() {
    if (_abandoned.exchange(true)) return;
    const int fd = PQsocket(_conn);
    if (fd >= 0) ::shutdown(fd, SHUT_RDWR);
}

PgResult PostgresConnection::Await(const char* what) {
    auto givenUp = [&]() { throw StorageUnavailable(std::string(what) + ": PostgreSQL did not answer in time"); };
    // The first failure is the one to report; the rest of a script's results are drained.
    PgResult kept;
    bool keptFailure = false;
    for (;;) {
        PgResult next(PQgetResult(_conn));  // waits; Abandon() ends the wait
        if (_abandoned) givenUp();
        if (!next) break;
        const auto status = PQresultStatus(next.get());
        if (!keptFailure) {
            keptFailure = status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK;
            kept = std::move(next);
        }
    }
    if (!kept) Fail(what);
    if (keptFailure) {
        // The database's own deadline (statement_timeout): it did not answer in time.
        const char* state = PQresultErrorField(kept.get(), PG_DIAG_SQLSTATE);
        if (state && std::string_view(state) == "57014") throw StorageUnavailable(std::string(what) + ": the statement took too long");
        Fail(what);
    }
    return kept;
}

PgResult PostgresConnection::Run(const std::string& sql, const std::vector<std::string>& params) {
    // libpq takes values as C strings: one with a NUL would be stored cut short, so none gets in.
    if (std::any_of(params.begin(), params.end(), [](const std::string& p) { return p.find('\0') != std::string::npos; }))
        throw StorageError("a value holds a NUL character");
    if (Lost()) Fail("query");
    auto it = _prepared.find(sql);
    if (it == _prepared.end()) {
        const std::string name = "s" + std::to_string(_prepared.size() + 1);
        if (!PQsendPrepare(_conn, name.c_str(), sql.c_str(), 0, nullptr)) Fail("prepare");
        Await("prepare");
        it = _prepared.emplace(sql, name).first;
    }
    std::vector<const char*> values;
    values.reserve(params.size());
    for (const auto& p : params) values.push_back(p.c_str());
    if (!PQsendQueryPrepared(_conn, it->second.c_str(), static_cast<int>(values.size()), values.data(), nullptr, nullptr, 0)) Fail("query");
    return Await("query");
}

void PostgresConnection::Execute(const std::string& sql) {
    if (Lost()) Fail("exec");
    if (!PQsendQuery(_conn, sql.c_str())) Fail("exec");
    Await("exec");
}

}  // namespace tilvo::server
