#include "identity/LoopbackRedirect.h"

#include "engine/core/PercentEncoding.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <utility>
#include <vector>

namespace tilvo {

namespace {
constexpr const char* DonePage =
    "<!doctype html><html><head><meta charset=\"utf-8\"><title>Tilvo</title></head>"
    "<body><p>You can close this window and go back to Tilvo.</p></body></html>";
constexpr const char* LatePage =
    "<!doctype html><html><head><meta charset=\"utf-8\"><title>Tilvo</title></head>"
    "<body><p>This sign-in has already ended. Go back to Tilvo to try again.</p></body></html>";

std::string Response(const char* status, const std::string& page) {
    return std::string("HTTP/1.1 ") + status + "\r\nContent-Type: text/html; charset=utf-8\r\nCache-Control: no-store\r\n" +
           "Content-Length: " + std::to_string(page.size()) + "\r\nConnection: close\r\n\r\n" + page;
}

// "code=a%20b&state=x&flag" gives code "a b", state "x" and flag "". Empty pieces, as in
// "a=1&&b=2", are skipped, and an empty query gives an empty answer.
LoopbackRedirect::Answer ParseQuery(const std::string& query) {
    LoopbackRedirect::Answer answer;
    std::size_t start = 0;
    while (start <= query.size()) {
        const std::size_t end = std::min(query.find('&', start), query.size());
        const std::string pair = query.substr(start, end - start);
        const std::size_t equals = pair.find('=');
        if (!pair.empty()) {
            answer.emplace(engine::PercentDecode(pair.substr(0, equals)),
                           equals == std::string::npos ? "" : engine::PercentDecode(pair.substr(equals + 1)));  // the first of a repeated key
        }
        start = end + 1;
    }
    return answer;
}

struct Connection {
    int fd = -1;
    std::string request;
    std::chrono::steady_clock::time_point opened;
};
}  // namespace

LoopbackRedirect::LoopbackRedirect() = default;

// Stop comes first because the thread polls these descriptors; closing them under it could leave
// it watching numbers already reused elsewhere.
LoopbackRedirect::~LoopbackRedirect() {
    Stop();
    for (int fd : {_listener, _wake[0], _wake[1]})
        if (fd >= 0) ::close(fd);
}

// Good for one start: once the socket exists, a further call returns false, even if a later step
// failed. The destructor closes whatever was opened.
bool LoopbackRedirect::Start() {
    if (_listener >= 0) return false;
    // No SO_REUSEADDR or SO_REUSEPORT: a second socket on this port, of any process, fails to bind.
    _listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (_listener < 0) return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose a free port; getsockname below writes the chosen one back into
    // address.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (::bind(_listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || ::listen(_listener, 16) != 0 ||
        ::getsockname(_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0 || ::pipe2(_wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        return false;
    }
    _port = ntohs(address.sin_port);
    // Started last, since Run reads the listener and the pipe without a lock.
    _thread = std::thread([this] { Run(); });
    return true;
}

std::string LoopbackRedirect::RedirectUri() const { return "http://127.0.0.1:" + std::to_string(_port) + "/"; }

// Hands the answer out once. _answered stays set, so a later request cannot fill it again.
std::optional<LoopbackRedirect::Answer> LoopbackRedirect::Take() {
    std::lock_guard lock(_mutex);
    return std::exchange(_answer, std::nullopt);
}

void LoopbackRedirect::Stop() {
    if (!_thread.joinable()) return;
    // Set before the write, so that the woken thread sees it and leaves its loop. A call without a
    // running thread has already returned.
    _stopping = true;
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(_wake[1], &byte, 1);
    _thread.join();  // the thread wakes at once and only closes its sockets
}

std::string LoopbackRedirect::Reply(const std::string& request) {
    // "GET /?code=...&state=... HTTP/1.1": only the root is the sign-in's answer.
    const std::size_t lineEnd = request.find("\r\n");
    const std::string line = request.substr(0, lineEnd);
    // For "GET /?code=a HTTP/1.1" the target starts at index 4 and is "/?code=a". A request for
    // "/favicon.ico" gets 404 and does not use up the one answer.
    if (!line.starts_with("GET /")) return Response("405 Method Not Allowed", "");
    const std::size_t targetEnd = line.find(' ', 4);
    const std::string target = line.substr(4, targetEnd == std::string::npos ? std::string::npos : targetEnd - 4);
    const std::size_t question = target.find('?');
    if (target.substr(0, question) != "/") return Response("404 Not Found", "");
    std::lock_guard lock(_mutex);
    if (_answered) return Response("200 OK", LatePage);
    _answer = ParseQuery(question == std::string::npos ? "" : target.substr(question + 1));
    _answered = true;
    return Response("200 OK", DonePage);
}

void LoopbackRedirect::Run() {
    std::vector<Connection> connections;
    const auto close = [&](std::size_t i) {
        ::close(connections[i].fd);
        connections.erase(connections.begin() + static_cast<std::ptrdiff_t>(i));
    };
    while (!_stopping) {
        // Slot 0 is the wake pipe, slot 1 the listener, and connection i sits at i + 2. The 250 ms
        // limit on the wait lets old connections expire even when nothing arrives.
        std::vector<pollfd> watched{{_wake[0], POLLIN, 0}, {_listener, POLLIN, 0}};
        for (const Connection& c : connections) watched.push_back({c.fd, POLLIN, 0});
        if (::poll(watched.data(), watched.size(), 250) < 0 && errno != EINTR) break;
        if (_stopping) break;
        const auto now = std::chrono::steady_clock::now();
        // Connections first, newest last, so that the indices of `watched` still match.
        for (std::size_t i = connections.size(); i-- > 0;) {
            // close(i) erases this element, so c must not be used after it; hence each continue.
            Connection& c = connections[i];
            if (watched[i + 2].revents != 0) {
                char buffer[4096];
                const ssize_t count = ::recv(c.fd, buffer, sizeof buffer, 0);
                // Zero means the other side has closed. EAGAIN and EINTR only mean nothing was
                // read this time, so the connection stays.
                if (count <= 0) {
                    if (count == 0 || (errno != EAGAIN && errno != EINTR)) close(i);
                    continue;
                }
                c.request.append(buffer, static_cast<std::size_t>(count));
                if (c.request.find("\r\n\r\n") != std::string::npos) {
                    const std::string response = Reply(c.request);
                    // Small enough for the socket's buffer: sent whole or not at all.
                    [[maybe_unused]] const auto sent = ::send(c.fd, response.data(), response.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
                    close(i);
                    continue;
                }
                // A request may arrive in pieces; one that outgrows the limit before its blank
                // line is dropped without a reply.
                if (c.request.size() > MAX_REQUEST_BYTES) {
                    close(i);
                    continue;
                }
            }
            if (now - c.opened > std::chrono::seconds(CONNECTION_SECONDS)) close(i);
        }
        if (watched[1].revents & POLLIN) {
            // Takes all waiting connections until accept4 fails, which on this non-blocking socket
            // includes having none left. Those over the limit are accepted and closed, so that
            // they do not stay queued and wake poll again at once.
            for (;;) {
                const int fd = ::accept4(_listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
                if (fd < 0) break;
                if (connections.size() >= MAX_CONNECTIONS) {
                    ::close(fd);
                    continue;
                }
                connections.push_back({fd, {}, now});
            }
        }
    }
    // Only the connections are closed here; the listener and the pipe are left to the destructor.
    for (const Connection& c : connections) ::close(c.fd);
}

}  // namespace tilvo
