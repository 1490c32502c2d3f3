/*
 * Checks which data, config and cache folders a given environment leads to, and how saves from
 * earlier layouts are moved into them. Both tests walk a table of cases and hand the environment
 * in as a lookup function, so no variable of the test process has to be set. The first test
 * compares paths only. The second builds a home on disk for each case, resolves the folders, runs
 * the takeover and looks at what moved.
 */
#include "persistence/UserFolders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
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
        // An unset variable gives null and an empty one gives "", as getenv does, so the empty
        // XDG_DATA_HOME case differs from a missing one. The pointer stays good because the case's
        // map outlives the call.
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

// Saves of the earlier one-folder layouts move to the XDG folders, once, so the account stays.
TEST(UserFoldersTest, TakeOverTheSavesOfTheEarlierFolders) {
    namespace fs = std::filesystem;
    struct Case {
        const char* name;
        std::vector<std::string> earlier;  // under the data home: folders with saves, device-id and comfort.json
        bool newSaves;                     // the data folder already has saves
        std::string taken;                 // which earlier folder moved; empty: none
    };
    // With only HOME set the data folder is .local/share/tilvo, so "tilvo/game" lies inside it.
    // That the data folder exists therefore cannot mean it already has saves.
    const std::vector<Case> cases = {
        {"the installed game's", {"Tilvo/tilvo"}, false, "Tilvo/tilvo"},
        {"make run's", {"tilvo/game"}, false, "tilvo/game"},
        {"both: the installed game's first", {"Tilvo/tilvo", "tilvo/game"}, false, "Tilvo/tilvo"},
        {"saves already in the data folder", {"Tilvo/tilvo"}, true, ""},
        {"none", {}, false, ""},
    };
    for (const Case& c : cases) {
        const fs::path home = fs::path(testing::TempDir()) / ("tilvo-folders-" + std::to_string(&c - cases.data()));
        fs::remove_all(home);
        const fs::path dataHome = home / ".local/share";
        for (const std::string& folder : c.earlier) {
            fs::create_directories(dataHome / folder / "saves");
            // Each file holds the name of its folder, so the text read back after the move tells
            // which folder won.
            std::ofstream(dataHome / folder / "saves" / "tilvo.local.save") << folder;
            std::ofstream(dataHome / folder / "device-id") << folder;
            std::ofstream(dataHome / folder / "comfort.json") << "{}";
        }
        const auto environment = [&home](const char* name) -> const char* {
            // Static, so that the returned pointer outlives the call; a local string would be gone
            // by then.
            static std::string value;
            if (std::string(name) != "HOME") return nullptr;
            value = home.string();
            return value.c_str();
        };
        const UserFolders folders = UserFolders::ForUser(environment);
        // Made only now because the path comes from the resolved folders, and before the takeover,
        // which must then refuse.
        if (c.newSaves) fs::create_directories(folders.data / "saves");
        EXPECT_EQ(folders.TakeOverEarlierFolders(environment), !c.taken.empty()) << c.name;
        if (!c.taken.empty()) {
            std::ifstream save(folders.data / "saves" / "tilvo.local.save"), id(folders.data / "device-id");
            std::string saveText, idText;
            save >> saveText;
            id >> idText;
            EXPECT_EQ(saveText, c.taken) << c.name;
            EXPECT_EQ(idText, c.taken) << c.name;
            // The three files lay together before; the comfort file goes to the config folder, the
            // others to the data folder.
            EXPECT_TRUE(fs::exists(folders.config / "comfort.json")) << c.name;
            EXPECT_FALSE(fs::exists(dataHome / c.taken / "saves")) << c.name;
            // In the case with both folders this also shows that the one passed over is not taken
            // later.
            EXPECT_FALSE(folders.TakeOverEarlierFolders(environment)) << c.name << ": once only";
        }
        fs::remove_all(home);
    }
}
