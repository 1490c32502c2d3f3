// The receiving end of a browser sign-in: a listener of the game's own on 127.0.0.1 at a free
// port, on a thread of its own, that takes the first request to "/" as the provider's answer (its
// query parameters) and shows the player a page saying they can go back to the game. The answer
// is collected on the main thread with Take().
//
// The port is bound without address or port reuse, so no other local process can bind it beside
// the game and take the answer. A connection gets CONNECTION_SECONDS to send its request (a
// browser sends it at once) and at most MAX_REQUEST_BYTES; whatever lingers is closed, and Stop()
// closes every connection still open without waiting on any of them.
#pragma once

#include <atomic>
#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace tilvo {

class LoopbackRedirect {
public:
    using Answer = std::map<std::string, std::string>;  // the query parameters: code, state, error, ...
    static constexpr int CONNECTION_SECONDS = 10;
    static constexpr std::size_t MAX_REQUEST_BYTES = 16u << 10;  // request line and headers
    static constexpr std::size_t MAX_CONNECTIONS = 32;           // open at once; more are closed as they come

    LoopbackRedirect();
    ~LoopbackRedirect();  // stops listening
    LoopbackRedirect(const LoopbackRedirect&) = delete;
    LoopbackRedirect& operator=(const LoopbackRedirect&) = delete;

    bool Start();                      // false when no port could be bound
    std::string RedirectUri() const;   // "http://127.0.0.1:<port>/"
    std::optional<Answer> Take();      // the answer once it has come, then nothing
    void Stop();                       // returns at once: the listener's thread only closes what it holds

private:
    void Run();
    std::string Reply(const std::string& request);  // the whole response to one request

    int _listener = -1;
    int _wake[2] = {-1, -1};  // a pipe: a byte in it ends the thread's wait
    int _port = -1;
    std::thread _thread;
    std::atomic<bool> _stopping{false};
    std::mutex _mutex;  // guards the two below, written on the listener's thread
    std::optional<Answer> _answer;
    bool _answered = false;
};

}  // namespace tilvo
