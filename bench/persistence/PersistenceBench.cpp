// A save happens after every turn, so each of these must stay far below a frame (goal: < 1 ms).
//   SaveLocal/10x10, LoadLocal/10x10  the local tree with a 10 x 10 game in progress (600 pieces),
//                                     30 theme records and 50 kept scores, encrypted to a file and back
//   SaveRemote/200, LoadRemote/200    the account tree with 200 statistics entries
//   JsonRemote/200                    the account tree's JSON text (what the backend receives)
#include "engine/core/Log.h"
#include "engine/serialization/Json.h"
#include "persistence/DeviceId.h"
#include "persistence/SerializationManager.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace tilvo {
namespace {

// Times the write and read of two filled save trees through SerializationManager, and the JSON
// text of one of them. LocalTree and RemoteTree build the trees in memory; SaveTree and LoadTree
// are shared by both kinds and work on one file in a temporary Folder. Trees, folder and the file
// to be read are made before the timed loops, so these hold just the work in question. Each
// benchmark has to call Quiet before it builds its tree.
std::unique_ptr<LocalData> LocalTree() {
    auto local = std::make_unique<LocalData>();
    GameData& game = *local->Game;
    game.boardId = "tilvo.board.cube10x10";
    game.totalMatches = 300;
    game.matches = 120;
    game.moves = 410;
    game.elapsedTime = 1234.5f;
    // Two neighbouring pieces share a picture: i = 236 and 237 become Piece_2_36 and Piece_2_37
    // with picture 118. The flag is true for the first 240 pieces, which are 120 whole pairs and
    // so agree with game.matches; 600 / 2 gives totalMatches.
    for (int i = 0; i < 600; ++i) game.AddPieceData("Piece_" + std::to_string(i / 100) + "_" + std::to_string(i % 100), i / 2, i < 240);
    local->ThemeLabels = {"builtin", "extra"};
    for (int i = 0; i < 30; ++i) {
        ThemeData theme;
        theme.themeId = "tilvo.theme.t" + std::to_string(i);
        theme.name = "Theme " + std::to_string(i);
        theme.description = "Pictures of things, set number " + std::to_string(i);
        theme.thumbnail = "https://downloads.example/themes/t" + std::to_string(i) + ".png";
        theme.label = i < 10 ? "builtin" : "extra";
        theme.pictureCount = 48;
        theme.downloaded = i < 10;
        theme.inServerList = true;
        local->Themes.push_back(theme);
    }
    for (int i = 0; i < 50; ++i) {
        ScoreData score;
        score.localId = "2f1c7a3e-8d4b-4c1a-9e6f-0b3a5d7c9e21";
        score.boardId = "tilvo.board.cube4x4";
        score.gameMode = "Unlimited";
        // Wraps at the 30 themes above, so score 49 names t19 and no score refers to a theme that
        // is not in the tree.
        score.themeId = "tilvo.theme.t" + std::to_string(i % 30);
        score.moves = 40 + i;
        score.elapsed = 90.25f + static_cast<float>(i);
        score.score = 1000 + i;
        score.scoreAt = 638'700'000'000'000'000 + i;
        local->Scores.push_back(score);
    }
    return local;
}

std::unique_ptr<RemoteData> RemoteTree() {
    auto remote = std::make_unique<RemoteData>();
    remote->User->Name = "Ada";
    remote->User->Password = "p";
    remote->User->AuthToken = "t";
    for (int i = 0; i < 200; ++i) {
        // The board changes with each entry and the theme with every fourth, so 4 boards times 50
        // themes give 200 different keys. Entry 7 is cube5x5 with t1.
        const std::string board = "tilvo.board.cube" + std::to_string(2 + i % 4) + "x" + std::to_string(2 + i % 4);
        const std::string theme = "tilvo.theme.t" + std::to_string(i / 4);
        GameStats stats(board + "_Unlimited_" + theme, board, "Unlimited", theme);
        stats.BestScore = 1830 + i;
        stats.BestTime = 95.5f + static_cast<float>(i);
        stats.BestAt = 638'700'000'000'000'000 + i;
        stats.BestMoves = 12 + i;
        stats.BestStreak = 3;
        stats.GamesStarted = 10;
        stats.GamesCompleted = 8;
        stats.LastPlayedAt = stats.BestAt;
        remote->User->gameStats->Add(stats.Key, stats);
    }
    return remote;
}

// Owns a directory for the length of one benchmark run. The path depends on the process id alone,
// so two of these alive at once in a process would share it, and the first destroyed would delete
// the other's files.
class Folder {
public:
    Folder() : _path(std::filesystem::temp_directory_path() / ("tilvo-bench-" + std::to_string(::getpid()))) {
        std::filesystem::create_directories(_path);
    }
    ~Folder() {
        // The overload with an error code does not throw on a failed removal; an exception leaving
        // a destructor would end the program.
        std::error_code ignored;
        std::filesystem::remove_all(_path, ignored);
    }
    std::string File(const char* name) const { return (_path / name).string(); }

private:
    std::filesystem::path _path;
};

void Quiet() {  // before any tree is built: building one logs
    engine::Log::SetStderrEnabled(false);
    DeviceId::UseFixedId("2f1c7a3e-8d4b-4c1a-9e6f-0b3a5d7c9e21");
}

template <class Tree>
void SaveTree(benchmark::State& state, const Tree& tree) {
    Quiet();
    const Folder folder;
    const std::string path = folder.File("bench.save");
    SerializationManager files;
    for (auto _ : state) {
        // Each pass writes to the same path, so after the first one the file already exists.
        if (!files.Save(path, tree)) state.SkipWithError("save failed");
    }
}

template <class Tree>
void LoadTree(benchmark::State& state, const Tree& tree) {
    Quiet();
    const Folder folder;
    const std::string path = folder.File("bench.save");
    SerializationManager files;
    // A failure here, before the loop, makes the library run no iterations, so a missing file is
    // not timed.
    if (!files.Save(path, tree)) state.SkipWithError("save failed");
    for (auto _ : state) {
        SaveRecord record = files.Load(path);
        // Load returns a variant; checking the alternative also catches a file that was read as
        // another kind of tree.
        if (!std::holds_alternative<std::unique_ptr<Tree>>(record)) state.SkipWithError("load failed");
        // The record is destroyed at the end of each pass, so freeing the loaded tree is part of
        // the measured time.
        benchmark::DoNotOptimize(record);
    }
}

void SaveLocal(benchmark::State& state) {
    // The call inside SaveTree would come too late, as the argument LocalTree() is evaluated
    // before that body starts. The temporary tree lives until SaveTree returns, so passing a
    // reference to it is enough.
    Quiet();
    SaveTree(state, *LocalTree());
}
void LoadLocal(benchmark::State& state) {
    Quiet();
    LoadTree(state, *LocalTree());
}
void SaveRemote(benchmark::State& state) {
    Quiet();
    SaveTree(state, *RemoteTree());
}
void LoadRemote(benchmark::State& state) {
    Quiet();
    LoadTree(state, *RemoteTree());
}

void JsonRemote(benchmark::State& state) {
    Quiet();
    const auto remote = RemoteTree();
    // Without DoNotOptimize the compiler could drop the unused result and with it the work.
    for (auto _ : state) benchmark::DoNotOptimize(engine::ToJson(*remote));
}

// The size in the name is plain text, so it has to be changed by hand along with the loop counts
// in the tree builders.
BENCHMARK(SaveLocal)->Name("SaveLocal/10x10")->Unit(benchmark::kMicrosecond);
BENCHMARK(LoadLocal)->Name("LoadLocal/10x10")->Unit(benchmark::kMicrosecond);
BENCHMARK(SaveRemote)->Name("SaveRemote/200")->Unit(benchmark::kMicrosecond);
BENCHMARK(LoadRemote)->Name("LoadRemote/200")->Unit(benchmark::kMicrosecond);
BENCHMARK(JsonRemote)->Name("JsonRemote/200")->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tilvo

BENCHMARK_MAIN();
