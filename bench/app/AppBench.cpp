// The real binary under a virtual X server with software GL, as a player starts it.
//   Startup: process start to the first frame presented, median of runs with a fresh data folder
//     (a first start); the binary logs the wall clock's moment of its first swap.
//   PeakMemory: the peak resident set of a scripted 4x4 game: one run deals the game and plays a
//     turn, the save tells which pieces pair up, a second run continues it and plays the pairs.
//   FramePacing: a 4x4 game in real time with vsync off and the frame limiter at 60; the frames
//     a second and the CPU a frame takes, as the binary logs them when it ends.
// Starts a private Xvfb when there is no display.
#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {
namespace fs = std::filesystem;
pid_t xvfb = 0;
constexpr int StartupRuns = 11;

void EnsureDisplay() {
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    if (std::getenv("DISPLAY") && *std::getenv("DISPLAY")) return;
    for (int n = 170; n < 200; ++n) {
        const std::string number = std::to_string(n);
        std::string lock = "/tmp/.X", socket = "/tmp/.X11-unix/X", d = ":";
        lock += number;
        lock += "-lock";
        socket += number;
        d += number;
        if (fs::exists(lock)) continue;
        char xvfbName[] = "Xvfb", screen[] = "-screen", zero[] = "0", geometry[] = "1400x1300x24", nolisten[] = "-nolisten", tcp[] = "tcp";
        char* argv[] = {xvfbName, d.data(), screen, zero, geometry, nolisten, tcp, nullptr};
        if (posix_spawnp(&xvfb, "Xvfb", nullptr, nullptr, argv, environ) != 0) return;
        for (int i = 0; i < 50 && !fs::exists(socket); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        setenv("DISPLAY", d.c_str(), 1);
        return;
    }
}

void StopDisplay() {
    if (xvfb > 0) {
        kill(xvfb, SIGTERM);
        waitpid(xvfb, nullptr, 0);
    }
}

double WallSeconds() { return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count(); }

struct Run {
    int status = -1;
    long peakKb = 0;  // the child's peak resident set
    double spawnedAt = 0;
    std::string output;
};

// Runs a program with its output in a file; waits for it and takes its resource use.
Run Spawn(std::vector<std::string> args, const fs::path& output) {
    Run run;
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = 0;
    run.spawnedAt = WallSeconds();
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return run;
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.peakKb = usage.ru_maxrss;
    std::ifstream in(output);
    std::stringstream text;
    text << in.rdbuf();
    run.output = text.str();
    return run;
}

Run Game(const fs::path& dir, const std::string& script, const std::string& name, std::vector<std::string> extra = {}) {
    const fs::path file = dir / (name + ".script");
    std::ofstream(file) << script;
    std::vector<std::string> args{TILVO_BINARY, "--script", file.string(), "--window", "540x960", "--data-dir", (dir / "data").string(),
                                  "--backend", "http://127.0.0.1:9"};
    args.insert(args.end(), extra.begin(), extra.end());
    return Spawn(args, dir / (name + ".log"));
}

// The figures after `label` in the log's frame line, e.g. "CPU per frame 2.10 ms".
double After(const std::string& log, const std::string& label) {
    const auto line = log.rfind("Frames: ");
    const auto at = line == std::string::npos ? line : log.find(label, line);
    return at == std::string::npos ? -1.0 : std::strtod(log.c_str() + at + label.size(), nullptr);
}

// The moment the log names, as wall-clock seconds.
std::optional<double> FirstFrameAt(const std::string& log) {
    const auto line = log.find("First frame presented:");
    if (line == std::string::npos) return std::nullopt;
    const auto at = log.find("(at ", line);
    if (at == std::string::npos) return std::nullopt;
    return std::strtod(log.c_str() + at + 4, nullptr);
}

fs::path Folder(const std::string& what) {
    const fs::path dir = fs::temp_directory_path() / ("tilvo-bench-" + what + "-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

void Startup(benchmark::State& state) {
    const fs::path dir = Folder("startup");
    std::vector<double> ms;
    for (auto _ : state) {
        ms.clear();
        for (int i = 0; i < StartupRuns; ++i) {
            fs::remove_all(dir / "data");  // a first start: no saves, no cached configuration
            const Run run = Game(dir, "quit\n", "startup");
            const auto at = FirstFrameAt(run.output);
            if (run.status != 0 || !at) {
                state.SkipWithError("the game did not present a frame (see the startup log)");
                return;
            }
            ms.push_back((*at - run.spawnedAt) * 1e3);
        }
        std::sort(ms.begin(), ms.end());
        state.SetIterationTime(ms[ms.size() / 2] / 1e3);
    }
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["min_ms"] = ms.front();
    state.counters["max_ms"] = ms.back();
    state.counters["runs"] = static_cast<double>(ms.size());
    fs::remove_all(dir);
}

// The faces the start-up view shows: front, right and top.
bool InView(const std::string& piece) { return !piece.empty() && (piece[0] == '0' || piece[0] == '1' || piece[0] == '4'); }

void PeakMemory(benchmark::State& state) {
    const fs::path dir = Folder("memory");
    // Offline the theme list cannot be fetched: its message box is closed first.
    const std::string toMenu = "wait 1.5\ntap-ui DialogPanel/Footer\nwait 0.8\ntap-ui OnClickMainMenuPlay\n";
    long peakKb = 0;
    int pairs = 0;
    for (auto _ : state) {
        fs::remove_all(dir / "data");
        const Run deal = Game(dir, toMenu + "wait 1.0\ntap-ui BoardsRoot/3\nwait 0.2\ntap-ui OnClickSelectionUIStart\nwait 1.5\n"
                                   "tap-piece 000\nwait 0.3\ntap-piece 001\nwait 1.5\nquit\n", "deal");
        if (deal.status != 0) {
            state.SkipWithError("the dealing run failed (see deal.log)");
            return;
        }
        const Run dump = Spawn({TILVO_SAVE_TOOL, "dump", (dir / "data" / "saves" / "tilvo.local.save").string()}, dir / "dump.json");
        const auto open = dump.output.find('{'), close = dump.output.rfind('}');
        const auto tree = open == std::string::npos || close == std::string::npos
                              ? nlohmann::json()
                              : nlohmann::json::parse(dump.output.substr(open, close - open + 1), nullptr, false);
        if (dump.status != 0 || tree.is_discarded() || !tree["Game"]["pieces"].is_object()) {
            state.SkipWithError("the save holds no game in progress");
            return;
        }
        std::map<int, std::vector<std::string>> byPicture;
        for (const auto& [name, piece] : tree["Game"]["pieces"].items())
            if (!piece.value("matched", false)) byPicture[piece.value("pictureIndex", -1)].push_back(name);
        std::string play = toMenu + "wait 1.5\n";
        std::vector<std::string> left;
        pairs = 0;
        for (const auto& [picture, names] : byPicture) {
            if (names.size() == 2 && InView(names[0]) && InView(names[1])) {
                play += "tap-piece " + names[0] + "\nwait 0.3\ntap-piece " + names[1] + "\nwait 1.0\n";
                ++pairs;
            } else {
                for (const auto& n : names)
                    if (InView(n)) left.push_back(n);
            }
        }
        // Pieces whose partners lie on the far faces still turn up and back, two at a time.
        for (std::size_t i = 0; i + 1 < left.size(); i += 2) play += "tap-piece " + left[i] + "\nwait 0.3\ntap-piece " + left[i + 1] + "\nwait 1.2\n";
        play += "wait 1.0\nquit\n";
        const Run game = Game(dir, play, "play");
        if (game.status != 0) {
            state.SkipWithError("the playing run failed (see play.log)");
            return;
        }
        peakKb = std::max(deal.peakKb, game.peakKb);
        state.SetIterationTime(static_cast<double>(peakKb) / 1024.0);  // the reported "time" is the peak in MB
    }
    state.counters["peak_rss_mb"] = static_cast<double>(peakKb) / 1024.0;
    state.counters["pairs_played"] = pairs;
    fs::remove_all(dir);
}

void FramePacing(benchmark::State& state) {
    const fs::path dir = Folder("pacing");
    std::string script = "wait 1.5\ntap-ui DialogPanel/Footer\nwait 0.8\ntap-ui OnClickMainMenuPlay\nwait 1.0\ntap-ui BoardsRoot/3\nwait 0.2\n"
                         "tap-ui OnClickSelectionUIStart\nwait 1.5\n";
    for (const char* piece : {"000", "001", "100", "101", "400", "401", "011", "012"}) script += std::string("tap-piece ") + piece + "\nwait 0.6\n";
    script += "wait 2.0\nquit\n";
    double fps = 0, cpu = 0, all = 0;
    for (auto _ : state) {
        fs::remove_all(dir / "data");
        const Run run = Game(dir, script, "pacing", {"--no-vsync", "--max-fps", "60"});
        fps = After(run.output, " s (");
        cpu = After(run.output, "CPU per frame ");
        all = After(run.output, "main thread, ");
        if (run.status != 0 || fps <= 0) {
            state.SkipWithError("the paced run failed (see pacing.log)");
            return;
        }
        state.SetIterationTime(1.0 / fps);  // the reported "time" is the mean frame interval
    }
    state.counters["fps"] = fps;
    state.counters["cpu_ms_per_frame"] = cpu;       // the main thread: a busy-wait would show here
    state.counters["process_cpu_ms_per_frame"] = all;  // with software GL's raster threads
    fs::remove_all(dir);
}
}  // namespace

BENCHMARK(Startup)->Name("Startup")->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(PeakMemory)->Name("PeakMemory")->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(FramePacing)->Name("FramePacing")->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    EnsureDisplay();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    StopDisplay();
    return 0;
}
