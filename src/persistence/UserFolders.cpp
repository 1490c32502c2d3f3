/*
 * Works out the player's data, config and cache folders from environment variables and moves saves
 * from two earlier locations into them. The variables are read through a passed-in function, so
 * both steps can run against a made-up environment. The takeover needs folders that are already
 * resolved, and it does its work only while the data folder has no saves.
 */
#include "persistence/UserFolders.h"

#include "engine/core/Log.h"

#include <cstdlib>
#include <system_error>

namespace tilvo {

namespace {
constexpr const char* AppFolder = "tilvo";
}

UserFolders UserFolders::ForUser(const Environment& environment) {
    const char* home = environment("HOME");
    const bool hasHome = home != nullptr && *home != '\0';
    auto folder = [&](const char* variable, const char* underHome) -> std::filesystem::path {
        const char* value = environment(variable);
        // An empty or relative value fails the '/' test and falls through to HOME. With
        // XDG_DATA_HOME=/d the result is /d/tilvo; with it unset and HOME=/h it is
        // /h/.local/share/tilvo.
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

bool UserFolders::TakeOverEarlierFolders(const Environment& environment) const {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (fs::exists(data / "saves", ec)) return false;
    const char* xdg = environment("XDG_DATA_HOME");
    const char* home = environment("HOME");
    fs::path dataHome;
    // Looked up afresh, not taken from data, which may be any folder when InOne built this object.
    if (xdg != nullptr && *xdg == '/') dataHome = xdg;
    else if (home != nullptr && *home != '\0') dataHome = fs::path(home) / ".local/share";
    else return false;
    // The first candidate with a saves folder ends the search, whatever its moves return. With a
    // data home of /d, the second is /d/tilvo/game, inside the usual new data folder.
    for (const fs::path& earlier : {dataHome / "Tilvo" / "tilvo", dataHome / "tilvo" / "game"}) {
        if (!fs::is_directory(earlier / "saves", ec)) continue;
        // rename does not create missing parent folders, so both targets must exist first.
        fs::create_directories(data, ec);
        fs::create_directories(config, ec);
        bool moved = true;
        const std::pair<fs::path, fs::path> moves[] = {{earlier / "saves", data / "saves"},
                                                       {earlier / "device-id", data / "device-id"},
                                                       {earlier / "comfort.json", config / "comfort.json"}};
        for (const auto& [from, to] : moves) {
            // A missing source or an existing target is skipped without counting as a failure, so
            // a device-id already in place is never overwritten.
            if (!fs::exists(from, ec) || fs::exists(to, ec)) continue;
            fs::rename(from, to, ec);
            // One failed rename, for example across file systems, turns the result false, but the
            // remaining entries are still tried.
            if (ec) {
                engine::Log::WarningText("Cannot move " + from.string() + " to " + to.string() + ": " + ec.message());
                moved = false;
            }
        }
        if (moved) engine::Log::InfoText("Moved the saves and settings of " + earlier.string() + " to " + data.string() + " and " + config.string());
        return moved;
    }
    return false;
}

}  // namespace tilvo
