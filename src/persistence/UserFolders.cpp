#include "persistence/UserFolders.h"

#include <cstdlib>

namespace tilvo {

namespace {
constexpr const char* AppFolder = "tilvo";
}

UserFolders UserFolders::ForUser(const Environment& environment) {
    const char* home = environment("HOME");
    const bool hasHome = home != nullptr && *home != '\0';
    auto folder = [&](const char* variable, const char* underHome) -> std::filesystem::path {
        const char* value = environment(variable);
        if (value != nullptr && *value == '/') return std::filesystem::path(value) / AppFolder;
        if (hasHome) return std::filesystem::path(home) / underHome / AppFolder;
        return "tilvo-data";  // no home at all: the working folder
    };
    return {folder("XDG_DATA_HOME", ".local/share"), folder("XDG_CONFIG_HOME", ".config"), folder("XDG_CACHE_HOME", ".cache")};
}

UserFolders UserFolders::ForUser() {
    return ForUser([](const char* name) -> const char* { return std::getenv(name); });
}

UserFolders UserFolders::InOne(const std::filesystem::path& folder) { return {folder, folder, folder}; }

}  // namespace tilvo
