#include "server/PostgresConnection.h"

#include "server/Storage.h"

#include <algorithm>

namespace tilvo::server {

namespace {
// Seconds a connection attempt may take, unless the URL says otherwise: a database host that does
// not answer must not hold a request for the system's TCP timeout.
constexpr const char* CONNECT_TIMEOUT_SECONDS = "3";
}  // namespace

PostgresConnection::PostgresConnection(const std::string& url) {
    // Keywords are read in order and later ones win, so a connect_timeout in the URL stays.
    const char* keywords[] = {"connect_timeout", "dbname", nullptr};
    const char* values[] = {CONNECT_TIMEOUT_SECONDS, url.c_str(), nullptr};
    _conn = PQconnectdbParams(keywords, values, 1);
    if (PQstatus(_conn) != CONNECTION_OK) {
        const std::string message = _conn ? PQerrorMessage(_conn) : "out of memory";
        PQfinish(_conn);
        _conn = nullptr;
        throw StorageUnavailable("cannot connect to PostgreSQL: " + message);
    }
    Execute("SET client_min_messages TO WARNING");
}

PostgresConnection::~PostgresConnection() {
    if (_conn) PQfinish(_conn);
}

bool PostgresConnection::Lost() const { return PQstatus(_conn) != CONNECTION_OK; }

void PostgresConnection::Fail(const char* what) const {
    const std::string message = std::string(what) + ": " + PQerrorMessage(_conn);
    if (Lost()) throw StorageUnavailable(message);
    throw StorageError(message);
}

PgResult PostgresConnection::Run(const std::string& sql, const std::vector<std::string>& params) {
    // libpq takes values as C strings: one with a NUL would be stored cut short, so none gets in.
    if (std::any_of(params.begin(), params.end(), [](const std::string& p) { return p.find('\0') != std::string::npos; }))
        throw StorageError("a value holds a NUL character");
    auto it = _prepared.find(sql);
    if (it == _prepared.end()) {
        const std::string name = "s" + std::to_string(_prepared.size() + 1);
        PgResult prepared(PQprepare(_conn, name.c_str(), sql.c_str(), 0, nullptr));
        if (PQresultStatus(prepared.get()) != PGRES_COMMAND_OK) Fail("prepare");
        it = _prepared.emplace(sql, name).first;
    }
    std::vector<const char*> values;
    values.reserve(params.size());
    for (const auto& p : params) values.push_back(p.c_str());
    PgResult result(PQexecPrepared(_conn, it->second.c_str(), static_cast<int>(values.size()), values.data(), nullptr, nullptr, 0));
    const auto status = PQresultStatus(result.get());
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) Fail("query");
    return result;
}

void PostgresConnection::Execute(const std::string& sql) {
    PgResult result(PQexec(_conn, sql.c_str()));
    const auto status = PQresultStatus(result.get());
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) Fail("exec");
}

}  // namespace tilvo::server
