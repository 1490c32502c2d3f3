// One libpq connection; statements are prepared on it the first time their SQL is used,
// and every value travels as a separate parameter.
#pragma once

#include <libpq-fe.h>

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
    // Throws StorageUnavailable when the database cannot be reached within the connect timeout.
    explicit PostgresConnection(const std::string& url);
    ~PostgresConnection();
    PostgresConnection(const PostgresConnection&) = delete;
    PostgresConnection& operator=(const PostgresConnection&) = delete;

    // A failure that lost the connection throws StorageUnavailable; any other StorageError.
    PgResult Run(const std::string& sql, const std::vector<std::string>& params);  // prepared, parameters bound
    void Execute(const std::string& sql);  // schema and transaction control only: no values ever go in here
    bool Lost() const;                     // the server went away; the connection is of no further use

private:
    [[noreturn]] void Fail(const char* what) const;

    PGconn* _conn = nullptr;
    std::map<std::string, std::string> _prepared;  // SQL -> statement name
};

}  // namespace tilvo::server
