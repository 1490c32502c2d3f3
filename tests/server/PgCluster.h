// A throwaway PostgreSQL cluster for one test process: initdb into a temp folder, a unix
// socket only, stopped and removed at the end. As root the server runs as the "postgres" user.
#pragma once

#include "ServerProcess.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tilvo::server::test {

class PgCluster {
public:
    // The process-wide cluster, started on first use; nothing when the binaries are absent
    // (`why` tells the reason for the skip).
    static PgCluster* Shared(std::string& why);
    PgCluster() = default;
    ~PgCluster();
    PgCluster(const PgCluster&) = delete;
    PgCluster& operator=(const PgCluster&) = delete;

    std::string CreateDatabase();  // a new empty database; returns its URL
    // The database server going away ("fast": open connections are ended) and coming back on the same socket.
    bool Stop();
    bool StartAgain();
    // The database server and every backend stopped where they are (SIGSTOP): connections stay
    // open and nothing answers, as when its host stalls. Resumed by Resume() or at the end.
    bool Pause();
    void Resume();

private:
    bool Start(std::string& why);
    int Run(const std::string& command) const;

    std::unique_ptr<TempDir> _dir;
    std::string _bin;
    std::string _startCommand;
    std::string _asUser;  // "runuser -u postgres -- " as root, else empty
    int _port = 0;
    int _databases = 0;
    bool _started = false;
    std::vector<int> _paused;
};

}  // namespace tilvo::server::test
