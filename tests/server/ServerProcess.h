// Starts the real tilvo-server binary on a free loopback port and talks HTTP to it.
#pragma once

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace tilvo::server::test {

// A fresh folder under the system temp folder, removed at the end.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& Path() const { return _path; }

private:
    std::filesystem::path _path;
};

class ServerProcess {
public:
    // `args` come after the binary; --port 0 and --content (the repository's) are added unless given.
    explicit ServerProcess(std::vector<std::string> args, const std::filesystem::path& logFile);
    // The server as the game's tests run it: its SQLite database `folder`/tilvo.db and its log
    // beside it, sign-ups unlimited; `more` flags after those.
    static std::unique_ptr<ServerProcess> ForGame(const std::filesystem::path& folder, std::vector<std::string> more = {});
    // A start the server must refuse: its exit status, or -1 when it started after all (it is then killed).
    static int RefusedStart(std::vector<std::string> args, const std::filesystem::path& logFile);
    ~ServerProcess();  // SIGKILL if still running
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    int Port() const { return _port; }
    std::string Url(const std::string& path = "") const { return "http://127.0.0.1:" + std::to_string(_port) + path; }
    int Pid() const { return _pid; }
    int Signal(int signal);  // sends the signal, waits for the exit, returns the exit status (or 128 + signal)
    void Freeze(bool frozen);  // SIGSTOP or SIGCONT: connections are taken and never answered while frozen
    bool Running();
    // Waits for the process to end by itself; the exit status, or -1 if it still runs after `limit`.
    int WaitForExit(std::chrono::seconds limit);

    nlohmann::json Post(const std::string& path, const std::string& body, int* status = nullptr) const;
    nlohmann::json PostJson(const std::string& path, const nlohmann::json& body, int* status = nullptr) const {
        return Post(path, body.dump(), status);
    }
    nlohmann::json Get(const std::string& pathAndQuery, int* status = nullptr) const;
    httplib::Result Raw(const std::string& pathAndQuery) const;  // for files and statuses

private:
    ServerProcess() = default;
    int Launch(std::vector<std::string> args, const std::filesystem::path& logFile);  // the port it printed; 0 when it did not start

    int _pid = -1;
    int _port = 0;
};

std::string ServerBinary();
std::string ContentDir();

}  // namespace tilvo::server::test
