// What a test does when a tool it needs is not installed: in CI (CI=true) the run fails, since
// scripts/install-deps installs every such tool and a skip there would hide lost coverage;
// elsewhere the test is skipped with one line saying what was skipped.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string_view>

namespace tilvo::engine::test {

inline bool InCi() {
    const char* ci = std::getenv("CI");
    return ci != nullptr && std::string_view(ci) == "true";
}

}  // namespace tilvo::engine::test

#define TILVO_SKIP_OR_FAIL_MISSING(what)                                                   \
    do {                                                                                   \
        if (::tilvo::engine::test::InCi()) FAIL() << "missing in CI: " << (what);          \
        GTEST_SKIP() << "skipped: " << (what);                                             \
    } while (false)
