// What the real game's save folder shows, for saves_xvfb.sh:
//   watch FOLDER SECONDS   prints "watching", then after SECONDS how often each file was replaced
//                          ("tilvo.local.save 2"), as the atomic writer replaces a save
//   show FOLDER            one line per fact of the two saves a next start would read: the game
//                          in progress ("game BOARD pieces N moves M matches K") and each
//                          statistics entry ("stats KEY started A completed B best S")
#include "FileReplacements.h"
#include "persistence/SerializationManager.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

namespace {

int Watch(const std::filesystem::path& folder, double seconds) {
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    tilvo::testing::FileReplacements replaced(folder);
    if (!replaced.Watching()) {
        std::fprintf(stderr, "probe: cannot watch %s\n", folder.c_str());
        return 1;
    }
    std::printf("watching\n");
    std::fflush(stdout);
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    for (const char* name : {"tilvo.local.save", "tilvo.remote.save"}) std::printf("%s %d\n", name, replaced.Count(name));
    return 0;
}

int Show(const std::filesystem::path& folder) {
    tilvo::SerializationManager serializer;
    tilvo::SaveRecord local = serializer.Load((folder / "tilvo.local.save").string());
    tilvo::SaveRecord remote = serializer.Load((folder / "tilvo.remote.save").string());
    const auto* localTree = std::get_if<std::unique_ptr<tilvo::LocalData>>(&local);
    const auto* remoteTree = std::get_if<std::unique_ptr<tilvo::RemoteData>>(&remote);
    if (!localTree || !remoteTree) {
        std::fprintf(stderr, "probe: the saves in %s cannot be read\n", folder.c_str());
        return 1;
    }
    if (const auto& game = (*localTree)->Game) {
        std::printf("game %s pieces %zu moves %d matches %d\n", game->boardId.c_str(), game->pieces ? game->pieces->Size() : 0, game->moves,
                    game->matches);
    }
    const auto& user = (*remoteTree)->User;
    if (user && user->gameStats) {
        for (const tilvo::GameStats& stats : user->gameStats->Stats)
            std::printf("stats %s started %lld completed %lld best %lld\n", stats.Key.c_str(), static_cast<long long>(stats.GamesStarted),
                        static_cast<long long>(stats.GamesCompleted), static_cast<long long>(stats.BestScore));
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string verb = argc > 1 ? argv[1] : "";
    if (verb == "watch" && argc == 4) return Watch(argv[2], std::atof(argv[3]));
    if (verb == "show" && argc == 3) return Show(argv[2]);
    std::fprintf(stderr, "usage: %s watch FOLDER SECONDS | show FOLDER\n", argv[0]);
    return 2;
}
