#include "persistence/UserFolders.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

using tilvo::UserFolders;

TEST(UserFoldersTest, FollowTheXdgRulesAndFallBackUnderHome) {
    struct Case {
        const char* name;
        std::map<std::string, std::string> environment;
        UserFolders expected;
    };
    const std::vector<Case> cases = {
        {"home only", {{"HOME", "/home/p"}}, {"/home/p/.local/share/tilvo", "/home/p/.config/tilvo", "/home/p/.cache/tilvo"}},
        {"every XDG folder set",
         {{"HOME", "/home/p"}, {"XDG_DATA_HOME", "/x/data"}, {"XDG_CONFIG_HOME", "/x/config"}, {"XDG_CACHE_HOME", "/x/cache"}},
         {"/x/data/tilvo", "/x/config/tilvo", "/x/cache/tilvo"}},
        {"one set, an empty one and a relative one ignored",
         {{"HOME", "/home/p"}, {"XDG_CONFIG_HOME", "/x/config"}, {"XDG_DATA_HOME", ""}, {"XDG_CACHE_HOME", "relative/cache"}},
         {"/home/p/.local/share/tilvo", "/x/config/tilvo", "/home/p/.cache/tilvo"}},
        {"no home", {}, {"tilvo-data", "tilvo-data", "tilvo-data"}},
    };
    for (const Case& c : cases) {
        const UserFolders folders = UserFolders::ForUser([&c](const char* name) -> const char* {
            const auto it = c.environment.find(name);
            return it == c.environment.end() ? nullptr : it->second.c_str();
        });
        EXPECT_EQ(folders.data, c.expected.data) << c.name;
        EXPECT_EQ(folders.config, c.expected.config) << c.name;
        EXPECT_EQ(folders.cache, c.expected.cache) << c.name;
    }
    EXPECT_EQ(UserFolders::InOne("/tmp/run"), (UserFolders{"/tmp/run", "/tmp/run", "/tmp/run"}));
}
