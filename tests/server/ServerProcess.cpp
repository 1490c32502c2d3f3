/*
 * Runs the server binary as a child process and talks to it over loopback HTTP. Launch forks,
 * execs and reads the child's output until it learns the port, which the HTTP calls then use. _pid
 * is the shared state: positive while a child is still to be reaped, -1 once waitpid has collected
 * it. Signals are sent only while it is positive, so none can reach an unrelated process that was
 * given the old pid.
 */
#include "ServerProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <random>
#include <stdexcept>
#include <thread>

namespace tilvo::server::test {

namespace fs = std::filesystem;

std::string ServerBinary() { return TILVO_SERVER_BINARY; }
std::string ContentDir() { return TILVO_SERVER_CONTENT; }

TempDir::TempDir() {
    std::random_device rd;
    _path = fs::temp_directory_path() / ("tilvo-server-test-" + std::to_string(getpid()) + "-" + std::to_string(rd()));
    fs::create_directories(_path);
}

TempDir::~TempDir() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    fs::remove_all(_path, ec);
}

std::unique_ptr<ServerProcess> ServerProcess::ForGame(const fs::path& folder, std::vector<std::string> more) {
    std::vector<std::string> args{"--db", "sqlite:" + (folder / "tilvo.db").string(), "--signup-rate", "0"};
    args.insert(args.end(), more.begin(), more.end());
    return std::make_unique<ServerProcess>(std::move(args), folder / "server.log");
}

int ServerProcess::Launch(std::vector<std::string> args, const fs::path& logFile) {
    // Compares whole arguments, so a flag and its value must be passed as two strings.
    auto has = [&](const std::string& flag) {
        for (const auto& a : args) if (a == flag) return true;
        return false;
    };
    if (!has("--port")) args.insert(args.end(), {"--port", "0"});
    if (!has("--content")) args.insert(args.end(), {"--content", ContentDir()});
    int out[2];
    if (pipe(out) != 0) throw std::runtime_error("pipe");
    _pid = fork();
    if (_pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        // Appending keeps the earlier log when a test restarts the server with the same file.
        const int log = open(logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (log >= 0) dup2(log, STDERR_FILENO);
        close(out[0]);
        close(out[1]);
        std::vector<std::string> all{ServerBinary()};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        // The pointers lead into the strings of `all`, so it must be complete before they are
        // taken.
        for (auto& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        // Reached only when execv fails. _exit skips the exit handlers and stdio buffers copied
        // from the test process.
        _exit(127);
    }
    // While the parent held this write end, fgets would never see end of file from a child that
    // died without printing a port.
    close(out[1]);
    // The server prints "PORT n" once it is bound; reading it also waits for start-up.
    FILE* in = fdopen(out[0], "r");
    char line[128];
    int port = 0;
    while (in && std::fgets(line, sizeof line, in)) {
        if (std::sscanf(line, "PORT %d", &port) == 1) break;
    }
    if (in) std::fclose(in);
    return port;
}

ServerProcess::ServerProcess(std::vector<std::string> args, const fs::path& logFile) {
    _port = Launch(std::move(args), logFile);
    if (_port == 0) {
        // A constructor that throws gets no destructor call, so the child is killed and reaped
        // here.
        Signal(SIGKILL);
        throw std::runtime_error("server did not start; see " + logFile.string());
    }
}

int ServerProcess::RefusedStart(std::vector<std::string> args, const fs::path& logFile) {
    ServerProcess process;
    process._port = process.Launch(std::move(args), logFile);
    if (process._port != 0) return -1;
    return process.WaitForExit(std::chrono::seconds(60));
}

ServerProcess::~ServerProcess() {
    if (_pid > 0) Signal(SIGKILL);
}

bool ServerProcess::Running() {
    if (_pid <= 0) return false;
    int status = 0;
    // This reaps the child and drops its status, so a later WaitForExit returns -1.
    if (waitpid(_pid, &status, WNOHANG) == _pid) {
        _pid = -1;
        return false;
    }
    return true;
}

int ServerProcess::WaitForExit(std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (_pid > 0) {
        int status = 0;
        if (waitpid(_pid, &status, WNOHANG) == _pid) {
            _pid = -1;
            // A child killed by SIGKILL (9) gives 137.
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        if (std::chrono::steady_clock::now() > deadline) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
}

void ServerProcess::Freeze(bool frozen) {
    if (_pid > 0) kill(_pid, frozen ? SIGSTOP : SIGCONT);
}

int ServerProcess::Signal(int signal) {
    if (_pid <= 0) return -1;
    kill(_pid, signal);
    // A server that does not stop fails the test (-1) instead of hanging it.
    const int code = WaitForExit(std::chrono::seconds(60));
    // -1 also means there was no child to wait for; a _pid still positive shows that the limit
    // passed.
    if (code == -1 && _pid > 0) {
        kill(_pid, SIGKILL);
        waitpid(_pid, nullptr, 0);
        _pid = -1;
    }
    return code;
}

nlohmann::json ServerProcess::Post(const std::string& path, const std::string& body, int* status) const {
    httplib::Client client("127.0.0.1", _port);
    auto res = client.Post(path.c_str(), body, "application/json");
    if (status) *status = res ? res->status : -1;
    if (!res) return nullptr;
    // With exceptions off, a body that is not JSON gives a discarded value, unlike the null
    // returned when no response came.
    return nlohmann::json::parse(res->body, nullptr, false);
}

nlohmann::json ServerProcess::Get(const std::string& pathAndQuery, int* status) const {
    auto res = Raw(pathAndQuery);
    if (status) *status = res ? res->status : -1;
    if (!res) return nullptr;
    return nlohmann::json::parse(res->body, nullptr, false);
}

httplib::Result ServerProcess::Raw(const std::string& pathAndQuery) const {
    httplib::Client client("127.0.0.1", _port);
    return client.Get(pathAndQuery.c_str());
}

}  // namespace tilvo::server::test
