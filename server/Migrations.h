// The schema, as numbered steps that both engines apply in order; each engine records the
// last step applied in schema_version. Only the column types differ between the two.
#pragma once

#include <string>
#include <vector>

namespace tilvo::server {

class Migrations {
public:
    enum class Dialect { Sqlite, Postgres };
    // Step i (from 0) takes the schema to version i + 1; each step is a list of statements.
    static std::vector<std::vector<std::string>> Steps(Dialect dialect);
};

}  // namespace tilvo::server
