// A test of the real server on each storage engine (the parameter: "sqlite" or "postgresql"): a
// database of its own for every test, on the shared PostgreSQL cluster or in the test's folder,
// and its rows read beside the server.
#pragma once

#include "PgCluster.h"
#include "ServerProcess.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace tilvo::server::test {

class ServerStorageTest : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override;  // skipped (failed in CI) when the engine is missing

    // Rows of a table as the engine holds them.
    int64_t CountRows(const std::string& table) const;

    TempDir _dir;
    std::string _db;  // the server's --db
    PgCluster* _cluster = nullptr;
};

}  // namespace tilvo::server::test
