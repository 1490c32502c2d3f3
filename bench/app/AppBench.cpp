// The real binary under a virtual X server with software GL, as a player starts it.
//   Startup: process start to the first frame presented, median of runs with a fresh data folder
//     (a first start); the binary logs the wall clock's moment of its first swap.
//   PeakMemory: the peak resident set of a scripted 4x4 game played to its end: one run deals the
//     game and plays a turn, the save tells which pieces pair up, a second run continues it, turns
//     the board with its keys to each piece and matches every pair until the game over shows. The
//     peak is the kernel's (VmHWM); the resident set sampled at its highest splits it into
//     anonymous memory and mapped files (libraries, the GL driver's code).
//   FramePacing: a 4x4 game in real time with vsync off and the frame limiter at 60, pieces
//     turned and the cube dragged; the frames a second and the CPU a frame takes while the
//     picture moves, as the binary logs them when it ends, and apart from that the rate outside
//     the stalls of loading, the stalls and the frames that came late.
//   IdleCost: what a still screen costs: CPU seconds a wall second of the whole process (software
//     GL's threads included) over 10 s of the main menu left alone, and of a 2x2 board at rest
//     (its clock's label changes once a second), in real time (the limiter at 60), and the frames
//     presented meanwhile. A first run deals a game and plays a turn, so the player has played
//     before (a first start's Play button wobbles for attention) and Play continues that game.
//     Scripted runs open no sound device: the music's mixing is not in the figure.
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
#include <cstring>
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

// The resident set of a running process by kind, from /proc/PID/status, in kB.
struct Resident {
    long total = 0, anonymous = 0, file = 0, shared = 0;
};

std::optional<Resident> ResidentNow(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    if (!status) return std::nullopt;
    Resident r;
    std::string line;
    auto field = [&line](const char* name, long& out) {
        if (line.rfind(name, 0) == 0) out = std::strtol(line.c_str() + std::strlen(name), nullptr, 10);
    };
    while (std::getline(status, line)) {
        field("VmRSS:", r.total);
        field("RssAnon:", r.anonymous);
        field("RssFile:", r.file);
        field("RssShmem:", r.shared);
    }
    return r;
}

struct Run {
    int status = -1;
    long peakKb = 0;  // the child's peak resident set (the kernel's high-water mark)
    Resident atPeak;  // the sample with the largest resident set
    double spawnedAt = 0;
    std::string output;
};

// Runs a program with its output in a file; samples its resident set while it runs, waits for it
// and takes its resource use.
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
    while (wait4(pid, &status, WNOHANG, &usage) == 0) {
        if (const auto now = ResidentNow(pid); now && now->total > run.atPeak.total) run.atPeak = *now;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.peakKb = usage.ru_maxrss;
    std::ifstream in(output);
    std::stringstream text;
    text << in.rdbuf();
    run.output = text.str();
    return run;
}

std::vector<std::string> GameArguments(const fs::path& dir, const std::string& script, const std::string& name, std::vector<std::string> extra) {
    const fs::path file = dir / (name + ".script");
    std::ofstream(file) << script;
    std::vector<std::string> args{TILVO_BINARY, "--script", file.string(), "--window", "540x960", "--data-dir", (dir / "data").string(),
                                  "--backend", "http://127.0.0.1:9"};
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
}

Run Game(const fs::path& dir, const std::string& script, const std::string& name, std::vector<std::string> extra = {}) {
    return Spawn(GameArguments(dir, script, name, std::move(extra)), dir / (name + ".log"));
}

// The figure after `label` in the log's last line starting with `line`, e.g. "CPU per frame 2.10 ms".
double After(const std::string& log, const std::string& label, const std::string& line = "Frames: ") {
    const auto from = log.rfind(line);
    const auto end = from == std::string::npos ? from : log.find('\n', from);
    const auto at = from == std::string::npos ? from : log.find(label, from);
    return at == std::string::npos || at >= end ? -1.0 : std::strtod(log.c_str() + at + label.size(), nullptr);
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

// The pairs of a dealt game in an order that turns the board little: the pairs on the side in
// view first, then a pair with one piece there, each ending where the next starts when it can.
// A piece's name starts with its side.
std::vector<std::pair<std::string, std::string>> PlayingOrder(std::vector<std::pair<std::string, std::string>> pairs) {
    std::vector<std::pair<std::string, std::string>> order;
    char side = '0';
    while (!pairs.empty()) {
        auto score = [side](const std::pair<std::string, std::string>& p) { return (p.first[0] == side) + (p.second[0] == side) * 2; };
        const auto best = std::max_element(pairs.begin(), pairs.end(), [&](const auto& a, const auto& b) { return score(a) < score(b); });
        auto pair = *best;
        pairs.erase(best);
        if (pair.first[0] != side) std::swap(pair.first, pair.second);
        side = pair.second[0];
        order.push_back(std::move(pair));
    }
    return order;
}

void PeakMemory(benchmark::State& state) {
    const fs::path dir = Folder("memory");
    // Offline the theme list cannot be fetched: its message box is closed first.
    const std::string toMenu = "wait 0.1\nsettle\nwait 1.5\ntap-ui DialogPanel/Footer\nwait 0.8\ntap-ui OnClickMainMenuPlay\n";
    Run deal, game;
    std::size_t pairs = 0, total = 0;
    for (auto _ : state) {
        fs::remove_all(dir / "data");
        deal = Game(dir, toMenu + "wait 1.0\ntap-ui BoardsRoot/3\nwait 0.2\ntap-ui OnClickSelectionUIStart\nwait 1.5\n"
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
        total = tree["Game"]["pieces"].size() / 2;
        for (const auto& [name, piece] : tree["Game"]["pieces"].items())
            if (!piece.value("matched", false)) byPicture[piece.value("pictureIndex", -1)].push_back(name);
        std::vector<std::pair<std::string, std::string>> closed;
        for (const auto& [picture, names] : byPicture) {
            if (names.size() != 2 || names[0].empty() || names[1].empty()) {
                state.SkipWithError("a picture of the dealt game is not on exactly two closed pieces");
                return;
            }
            closed.emplace_back(names[0], names[1]);
        }
        pairs = closed.size();
        std::string play = toMenu + "wait 1.5\n";
        for (const auto& [a, b] : PlayingOrder(closed))
            play += "turn-to " + a + "\ntap-piece " + a + "\nwait 0.3\nturn-to " + b + "\ntap-piece " + b + "\nwait 1.0\n";
        const fs::path shown = dir / "end.json";
        fs::remove(shown);
        play += "wait 3.0\ndump-ui " + shown.string() + "\nquit\n";  // the board shakes away, the game over slides in
        game = Game(dir, play, "play");
        if (game.status != 0) {
            state.SkipWithError("the playing run failed (see play.log)");
            return;
        }
        std::ifstream in(shown);
        const auto end = nlohmann::json::parse(in, nullptr, false);
        const bool over = !end.is_discarded() && end["screens"].is_array() &&
                          std::find(end["screens"].begin(), end["screens"].end(), "GameOverScreen") != end["screens"].end();
        if (!over || game.output.find("HandleGameOver") == std::string::npos) {
            state.SkipWithError("the game did not reach its end: no game over shown after every pair was played (see play.log, end.json)");
            return;
        }
        state.SetIterationTime(static_cast<double>(std::max(deal.peakKb, game.peakKb)) / 1024.0);  // the reported "time" is the peak in MB
    }
    const Run& peak = game.peakKb >= deal.peakKb ? game : deal;
    state.counters["peak_rss_mb"] = static_cast<double>(peak.peakKb) / 1024.0;
    state.counters["deal_peak_rss_mb"] = static_cast<double>(deal.peakKb) / 1024.0;
    state.counters["play_peak_rss_mb"] = static_cast<double>(game.peakKb) / 1024.0;
    state.counters["anon_mb_at_peak"] = static_cast<double>(peak.atPeak.anonymous) / 1024.0;
    state.counters["file_mb_at_peak"] = static_cast<double>(peak.atPeak.file) / 1024.0;
    state.counters["shmem_mb_at_peak"] = static_cast<double>(peak.atPeak.shared) / 1024.0;
    state.counters["pairs_played"] = static_cast<double>(pairs);
    state.counters["pairs_in_game"] = static_cast<double>(total);
    fs::remove_all(dir);
}

void FramePacing(benchmark::State& state) {
    const fs::path dir = Folder("pacing");
    std::string script = "wait 0.1\nsettle\nwait 1.5\ntap-ui DialogPanel/Footer\nwait 0.8\ntap-ui OnClickMainMenuPlay\nwait 1.0\ntap-ui BoardsRoot/3\nwait 0.2\n"
                         "tap-ui OnClickSelectionUIStart\nwait 1.5\n";
    for (const char* piece : {"000", "001", "100", "101", "400", "401", "011", "012"}) script += std::string("tap-piece ") + piece + "\nwait 0.6\n";
    // The cube dragged round and back, each time left to coast to rest.
    script += "drag 120 480 420 500 1.0\nwait 2.5\ndrag 420 500 120 460 1.0\nwait 2.5\nquit\n";
    double fps = 0, cpu = 0, all = 0, steady = 0, stalls = 0, stalled = 0, late = 0, longest = 0;
    for (auto _ : state) {
        fs::remove_all(dir / "data");
        const Run run = Game(dir, script, "pacing", {"--no-vsync", "--max-fps", "60"});
        fps = After(run.output, " s (");
        cpu = After(run.output, "CPU per frame ");
        all = After(run.output, "main thread, ");
        const std::string pacing = "Frame pacing: ";
        steady = After(run.output, pacing, pacing);
        stalls = After(run.output, " a second outside ", pacing);
        stalled = After(run.output, " stalls (", pacing);
        late = After(run.output, " s); ", pacing);
        longest = After(run.output, "; longest ", pacing);
        if (run.status != 0 || fps <= 0) {
            state.SkipWithError("the paced run failed (see pacing.log)");
            return;
        }
        state.SetIterationTime(1.0 / fps);  // the reported "time" is the mean frame interval
    }
    state.counters["fps"] = fps;
    state.counters["cpu_ms_per_frame"] = cpu;       // the main thread: a busy-wait would show here
    state.counters["process_cpu_ms_per_frame"] = all;  // with software GL's raster threads
    state.counters["fps_outside_stalls"] = steady;     // loading a board, the driver compiling its shaders
    state.counters["stalls"] = stalls;
    state.counters["stalled_s"] = stalled;
    state.counters["late_frames"] = late;               // half a frame or more after their moment
    state.counters["longest_frame_ms"] = longest;
    fs::remove_all(dir);
}

// The CPU time of a running process and all its threads so far, in seconds.
std::optional<double> CpuSeconds(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!stat || !std::getline(stat, text)) return std::nullopt;
    const auto close = text.rfind(')');  // the command name may hold spaces
    if (close == std::string::npos) return std::nullopt;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    long user = 0, system = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14) user = std::strtol(field.c_str(), nullptr, 10);
        if (i == 15) system = std::strtol(field.c_str(), nullptr, 10);
    }
    return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The frames an interface dump says were presented before it.
std::optional<int> FramesPresented(const fs::path& dump) {
    std::ifstream in(dump);
    const auto json = nlohmann::json::parse(in, nullptr, false);
    if (json.is_discarded() || !json["framesPresented"].is_number()) return std::nullopt;
    return json["framesPresented"].get<int>();
}

void IdleCost(benchmark::State& state, bool board) {
    constexpr double Seconds = 10.0;
    const fs::path dir = Folder(board ? "idle-board" : "idle-menu");
    const std::string toMenu = "wait 1.5\ntap-ui DialogPanel/Footer\nwait 0.8\n";  // offline: the theme list's message box
    const std::vector<std::string> paced{"--no-vsync", "--max-fps", "60"};
    double cpuPerSecond = 0;
    int frames = 0;
    for (auto _ : state) {
        fs::remove_all(dir / "data");
        const Run deal = Game(dir, toMenu + "tap-ui OnClickMainMenuPlay\nwait 1.0\ntap-ui OnClickSelectionUIStart\nwait 1.5\n"
                                            "tap-piece 000\nwait 0.3\ntap-piece 001\nwait 1.5\nquit\n", "deal", paced);
        if (deal.status != 0) {
            state.SkipWithError("the dealing run failed (see deal.log)");
            return;
        }
        // Settled first: the menus' slides and the board's growing in are over.
        const fs::path from = dir / "from.json", to = dir / "to.json";
        std::string script = toMenu + (board ? "tap-ui OnClickMainMenuPlay\nwait 3.0\n" : "wait 2.0\n");
        script += "dump-ui " + from.string() + "\nwait " + std::to_string(Seconds) + "\ndump-ui " + to.string() + "\nwait 1.0\nquit\n";
        auto args = GameArguments(dir, script, "still", paced);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        const std::string log = (dir / "still.log").string();
        posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        pid_t pid = 0;
        const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0) {
            state.SkipWithError("the game could not be started");
            return;
        }
        // The dumps mark the window: the CPU used between them, by the wall clock between them.
        auto waitFor = [pid](const fs::path& file) -> std::optional<std::pair<double, double>> {
            for (int i = 0; i < 6000; ++i) {
                std::error_code missing;
                if (const auto size = fs::file_size(file, missing); !missing && size > 0) {
                    const auto cpu = CpuSeconds(pid);
                    if (!cpu) return std::nullopt;
                    return std::pair{*cpu, WallSeconds()};
                }
                if (waitpid(pid, nullptr, WNOHANG) == pid) return std::nullopt;
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            return std::nullopt;
        };
        const auto start = waitFor(from);
        const auto end = start ? waitFor(to) : std::nullopt;
        int status = 0;
        waitpid(pid, &status, 0);
        const auto framesFrom = FramesPresented(from), framesTo = FramesPresented(to);
        if (!start || !end || !framesFrom || !framesTo || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the still run failed (see still.log)");
            return;
        }
        cpuPerSecond = (end->first - start->first) / (end->second - start->second);
        frames = *framesTo - *framesFrom;
        state.SetIterationTime(cpuPerSecond);  // the reported "time" is CPU seconds a wall second
    }
    state.counters["cpu_s_per_s"] = cpuPerSecond;
    state.counters["frames"] = frames;
    state.counters["seconds"] = Seconds;
    fs::remove_all(dir);
}
}  // namespace

BENCHMARK(Startup)->Name("Startup")->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(PeakMemory)->Name("PeakMemory")->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(FramePacing)->Name("FramePacing")->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(IdleCost, menu, false)->Name("IdleCost/menu")->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(IdleCost, board, true)->Name("IdleCost/board2x2")->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

int main(int argc, char** argv) {
    EnsureDisplay();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    StopDisplay();
    return 0;
}
