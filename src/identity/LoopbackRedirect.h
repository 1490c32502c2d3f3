// The receiving end of a browser sign-in: an HTTP listener on 127.0.0.1 at a free port, on a
// thread of its own, that takes the first request to "/" as the provider's answer (its query
// parameters) and shows the player a page saying they can go back to the game. The answer is
// collected on the main thread with Take().
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace httplib {
class Server;
}

namespace tilvo {

class LoopbackRedirect {
public:
    using Answer = std::map<std::string, std::string>;  // the query parameters: code, state, error, ...

    LoopbackRedirect();
    ~LoopbackRedirect();  // stops listening
    LoopbackRedirect(const LoopbackRedirect&) = delete;
    LoopbackRedirect& operator=(const LoopbackRedirect&) = delete;

    bool Start();                      // false when no port could be bound
    std::string RedirectUri() const;   // "http://127.0.0.1:<port>/"
    std::optional<Answer> Take();      // the answer once it has come, then nothing
    void Stop();

private:
    std::unique_ptr<httplib::Server> _server;
    std::thread _thread;
    std::atomic<bool> _listenEnded{false};
    int _port = -1;
    std::mutex _mutex;  // guards the two below, written on the listener's thread
    std::optional<Answer> _answer;
    bool _answered = false;
};

}  // namespace tilvo
