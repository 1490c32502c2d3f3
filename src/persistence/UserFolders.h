// Where the game keeps a player's files, by the XDG base directory rules: the saves and the
// device id in the data folder ($XDG_DATA_HOME/tilvo, else ~/.local/share/tilvo), the comfort
// options in the config folder ($XDG_CONFIG_HOME/tilvo, else ~/.config/tilvo), what can be fetched
// again (downloaded content, the cached remote configuration) in the cache folder
// ($XDG_CACHE_HOME/tilvo, else ~/.cache/tilvo). A relative XDG_* path is ignored, as the rules say.
// One folder may stand for all three (--data-dir, tests).
#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace tilvo {

struct UserFolders {
    std::filesystem::path data;
    std::filesystem::path config;
    std::filesystem::path cache;

    using Environment = std::function<const char*(const char*)>;  // getenv or a stand-in
    static UserFolders ForUser(const Environment& environment);
    static UserFolders ForUser();                                   // from the process's environment
    static UserFolders InOne(const std::filesystem::path& folder);  // all three in one folder

    // Earlier versions kept everything in one folder: the installed game in
    // <data home>/Tilvo/tilvo, `make run` in <data home>/tilvo/game. While the data folder has no
    // saves yet, the saves and the device id of the first of those that has some move into it and
    // its comfort.json into the config folder, so the player keeps the account; what is only
    // cached stays behind. Logs what moved; false when nothing did.
    bool TakeOverEarlierFolders(const Environment& environment) const;

    bool operator==(const UserFolders&) const = default;
};

}  // namespace tilvo
