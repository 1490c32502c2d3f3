#include "server/PostgresConnection.h"

#include "server/Storage.h"

namespace tilvo::server {

PostgresConnection::PostgresConnection(const std::string& url) {
    _conn = PQconnectdb(url.c_str());
    if (PQstatus(_conn) != CONNECTION_OK) {
        const std::string message = PQerrorMessage(_conn);
        PQfinish(_conn);
        _conn = nullptr;
        throw StorageError("cannot connect to PostgreSQL: " + message);
    }
    Execute("SET client_min_messages TO WARNING");
}

PostgresConnection::~PostgresConnection() {
    if (_conn) PQfinish(_conn);
}

bool PostgresConnection::EnsureOpen() {
    if (PQstatus(_conn) == CONNECTION_OK) return true;
    PQreset(_conn);
    _prepared.clear();
    return PQstatus(_conn) == CONNECTION_OK;
}

PgResult PostgresConnection::Run(const std::string& sql, const std::vector<std::string>& params) {
    auto it = _prepared.find(sql);
    if (it == _prepared.end()) {
        const std::string name = "s" + std::to_string(_prepared.size() + 1);
        PgResult prepared(PQprepare(_conn, name.c_str(), sql.c_str(), 0, nullptr));
        if (PQresultStatus(prepared.get()) != PGRES_COMMAND_OK) throw StorageError(std::string("prepare: ") + PQerrorMessage(_conn));
        it = _prepared.emplace(sql, name).first;
    }
    std::vector<const char*> values;
    values.reserve(params.size());
    for (const auto& p : params) values.push_back(p.c_str());
    PgResult result(PQexecPrepared(_conn, it->second.c_str(), static_cast<int>(values.size()), values.data(), nullptr, nullptr, 0));
    const auto status = PQresultStatus(result.get());
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) throw StorageError(std::string("query: ") + PQerrorMessage(_conn));
    return result;
}

void PostgresConnection::Execute(const std::string& sql) {
    PgResult result(PQexec(_conn, sql.c_str()));
    const auto status = PQresultStatus(result.get());
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) throw StorageError(std::string("exec: ") + PQerrorMessage(_conn));
}

}  // namespace tilvo::server
