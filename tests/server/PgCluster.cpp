/*
 * Runs a throwaway PostgreSQL server for the tests. Shared starts it on first use and gives later
 * callers the same instance, or the same reason why there is none; CreateDatabase then makes a new
 * database in it. Shell commands go through Run, which puts in front the change of user that Start
 * settles on when running as root. Stop and StartAgain, or Pause and Resume, take the server away
 * and bring it back.
 */
#include "PgCluster.h"

#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <filesystem>
#include <random>

namespace tilvo::server::test {

namespace fs = std::filesystem;

namespace {
// Paths are compared as text, so of 15 and 16 the latter wins. Without the directory the error
// code leaves the loop empty and the result too.
std::string FindBinDir() {
    std::error_code ec;
    std::string best;
    for (const auto& entry : fs::directory_iterator("/usr/lib/postgresql", ec)) {
        const auto bin = entry.path() / "bin";
        if (fs::exists(bin / "initdb") && fs::exists(bin / "pg_ctl") && bin.string() > best) best = bin.string();
    }
    return best;
}

std::unique_ptr<PgCluster>& Instance() {
    static std::unique_ptr<PgCluster> cluster;
    return cluster;
}
}  // namespace

PgCluster* PgCluster::Shared(std::string& why) {
    static bool tried = false;
    static std::string reason;
    // One attempt per process; a failure is remembered, not tried again.
    if (!tried) {
        tried = true;
        auto cluster = std::make_unique<PgCluster>();
        if (cluster->Start(reason)) Instance() = std::move(cluster);
    }
    why = reason;
    return Instance().get();
}

int PgCluster::Run(const std::string& command) const { return std::system((_asUser + command + " >/dev/null 2>&1").c_str()); }

bool PgCluster::Start(std::string& why) {
    _bin = FindBinDir();
    if (_bin.empty()) {
        why = "PostgreSQL server binaries (initdb, pg_ctl) are not installed";
        return false;
    }
    _dir = std::make_unique<TempDir>();
    if (geteuid() == 0) {
        // initdb refuses to run as root.
        const passwd* pw = getpwnam("postgres");
        if (!pw) {
            why = "running as root and there is no postgres user to run the cluster as";
            return false;
        }
        // The cluster's user must be able to write into a directory that root created.
        fs::permissions(_dir->Path(), fs::perms::all);
        _asUser = "runuser -u postgres -- ";
    }
    std::random_device rd;
    // From 20000 to 49999. TCP is switched off below, so the port only names the socket file.
    _port = 20000 + static_cast<int>(rd() % 30000);
    const std::string data = (_dir->Path() / "data").string();
    const std::string sock = _dir->Path().string();
    if (Run(_bin + "/initdb -D " + data + " -U postgres -A trust --no-sync -E UTF8") != 0) {
        why = "initdb failed";
        return false;
    }
    const std::string options = "-k " + sock + " -p " + std::to_string(_port) + " -c listen_addresses='' -c fsync=off -c max_connections=200";
    // Kept so that StartAgain brings the server up on the same port and socket, and addresses
    // already handed out stay good.
    _startCommand = _bin + "/pg_ctl -D " + data + " -l " + sock + "/pg.log -w -o \"" + options + "\" start";
    if (Run(_startCommand) != 0) {
        why = "pg_ctl start failed";
        return false;
    }
    _started = true;
    return true;
}

bool PgCluster::Stop() { return Run(_bin + "/pg_ctl -D " + (_dir->Path() / "data").string() + " -m fast -w stop") == 0; }

bool PgCluster::StartAgain() { return Run(_startCommand) == 0; }

bool PgCluster::Pause() {
    std::ifstream pidFile(_dir->Path() / "data" / "postmaster.pid");
    int postmaster = 0;
    if (!(pidFile >> postmaster) || postmaster <= 0) return false;
    // Each connection has a process of its own, a child of the postmaster; stopping the parent
    // alone would leave open sessions answering.
    std::vector<int> processes{postmaster};
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        std::getline(stat, line);
        // "pid (name) state ppid ...": the name may hold spaces, so read after its last ')'.
        const size_t close = line.rfind(')');
        if (close == std::string::npos) continue;
        char state = 0;
        int parent = 0;
        if (std::sscanf(line.c_str() + close + 1, " %c %d", &state, &parent) == 2 && parent == postmaster) processes.push_back(std::stoi(name));
    }
    for (const int pid : processes) {
        if (kill(pid, SIGSTOP) == 0) _paused.push_back(pid);
    }
    return !_paused.empty();
}

void PgCluster::Resume() {
    for (const int pid : _paused) kill(pid, SIGCONT);
    _paused.clear();
}

PgCluster::~PgCluster() {
    // First, because a stopped process cannot carry out the shutdown.
    Resume();
    if (_started) Run(_bin + "/pg_ctl -D " + (_dir->Path() / "data").string() + " -m immediate -w stop");
}

std::string PgCluster::CreateDatabase() {
    const std::string name = "tilvo" + std::to_string(++_databases);
    const std::string sock = _dir->Path().string();
    Run(_bin + "/createdb -h " + sock + " -p " + std::to_string(_port) + " -U postgres " + name);
    // The host is the socket's directory, not a machine name.
    return "postgresql:///" + name + "?host=" + sock + "&port=" + std::to_string(_port) + "&user=postgres";
}

}  // namespace tilvo::server::test
