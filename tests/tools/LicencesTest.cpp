// The licence list the build writes into the content folder, and the tool's refusal to write one
// without a package's copyright file.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace {
// Parsing runs with exceptions off, so a missing, empty or malformed list comes back as a
// discarded value. The is_object assertion then fails and prints the path, instead of the test
// dying on a parse error.
nlohmann::json ReadList() {
    std::ifstream file(TILVO_LICENCE_LIST);
    std::stringstream text;
    text << file.rdbuf();
    return nlohmann::json::parse(text.str(), nullptr, false);
}

// Merges the error stream into the output, because the tool prints its refusal there. The status
// is what pclose returns, not a plain exit code, or -1 when no pipe could be opened, so compare it
// with zero only.
std::string RunCommand(const std::string& command, int& status) {
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    std::string out;
    char buffer[512];
    while (pipe && fgets(buffer, sizeof buffer, pipe)) out += buffer;
    status = pipe ? pclose(pipe) : -1;
    return out;
}
}  // namespace

TEST(LicencesTest, TheListNamesThePackageOfEveryLinkedLibraryAndFontWithItsCopyrightText) {
    const nlohmann::json list = ReadList();
    ASSERT_TRUE(list.is_object()) << TILVO_LICENCE_LIST;
    std::set<std::string> game, server;
    for (const auto& e : list["entries"]) {
        const std::string package = e["package"];
        EXPECT_FALSE(e["copyright"].get<std::string>().empty()) << package;
        // Any use other than "game" counts as the server's.
        for (const auto& use : e["usedBy"]) (use == "game" ? game : server).insert(package);
    }
    // The game's libraries, the server's, the header-only ones and the fonts.
    for (const char* package : {"libsdl2-2.0-0", "libsdl2-ttf-2.0-0", "libsdl2-image-2.0-0", "libsdl2-mixer-2.0-0", "libepoxy0",
                                "libcurl4", "libssl3", "libfmt9", "libstdc++6", "libc6", "nlohmann-json3-dev", "libglm-dev",
                                "fonts-noto-color-emoji", "fonts-dejavu-core"})
        EXPECT_TRUE(game.contains(package)) << package << " is shipped in the game";
    for (const char* package : {"libsqlite3-0", "libpq5", "libargon2-1", "libfmt9", "libssl3", "libboost1.81-dev",
                                "nlohmann-json3-dev", "libstdc++6"})
        EXPECT_TRUE(server.contains(package)) << package << " is shipped in the server";
    // This loop passes silently when the font is absent; its presence is checked in the game's
    // list above.
    for (const auto& e : list["entries"]) {
        if (e["package"] == "fonts-noto-color-emoji") {
            EXPECT_NE(e["copyright"].get<std::string>().find("SIL"), std::string::npos) << "the emoji font's own licence text";
        }
    }
}

TEST(LicencesTest, APackageWithoutACopyrightFileFailsTheBuildAndSaysWhich) {
    // The process id keeps test processes running side by side from sharing an output file.
    const auto out = std::filesystem::temp_directory_path() / ("tilvo-licences-" + std::to_string(::getpid()) + ".json");
    int status = 0;
    // The valid package comes first in the tool's sorted map too, so its entry is already built
    // when the missing one fails. That makes the last check meaningful: the file is opened only
    // after every package has been read.
    const std::string said =
        RunCommand(std::string(TILVO_LICENCES_TOOL) + " --out " + out.string() + " --package fonts-dejavu-core=game --package tilvo-no-such-package=game",
            status);
    EXPECT_NE(status, 0);
    EXPECT_NE(said.find("the copyright file of tilvo-no-such-package is missing: /usr/share/doc/tilvo-no-such-package/copyright"),
              std::string::npos)
        << said;
    EXPECT_FALSE(std::filesystem::exists(out)) << "no list is written";
}
