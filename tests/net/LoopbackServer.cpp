/*
 * Runs an httplib server on a loopback port the system picks, with its accept loop on a separate
 * thread. The constructors already bind, so the URL is known before Start() launches the loop, and
 * routes are registered in between. Stop() raises a flag that WaitForRelease() polls from stalled
 * handlers, then ends the loop and joins the thread; the destructor does the same.
 */
#include "LoopbackServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tilvo::engine::test {

LoopbackServer::LoopbackServer() : _server(std::make_unique<httplib::Server>()) { Bind(); }

LoopbackServer::LoopbackServer(X509* certificate, EVP_PKEY* key)
    : _server(std::make_unique<httplib::SSLServer>(certificate, key)), _scheme("https") {
    Bind();
}

void LoopbackServer::Bind() {
    _server->set_keep_alive_max_count(1);  // no idle keep-alive connection delays Stop()
    _port = _server->bind_to_any_port("127.0.0.1");
}

LoopbackServer::~LoopbackServer() { Stop(); }

void LoopbackServer::Start() {
    _thread = std::thread([this] { _server->listen_after_bind(); });
}

void LoopbackServer::Stop() {
    // Raised before the join, which would otherwise last until stalled handlers reach their own
    // limit.
    _released = true;
    _server->stop();
    // Not joinable if Start() never ran or an earlier Stop() joined already.
    if (_thread.joinable()) _thread.join();
}

std::string LoopbackServer::Url(const std::string& path) const { return _scheme + "://127.0.0.1:" + std::to_string(_port) + path; }

std::string LoopbackServer::UnusedUrl(const std::string& path) {
    // Bind a port without listening, read its number, close it: connections to it are refused.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    // Stays as the fallback port if no socket could be bound.
    int port = 1;
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        port = ntohs(address.sin_port);
    }
    if (fd >= 0) ::close(fd);
    return "http://127.0.0.1:" + std::to_string(port) + path;
}

void LoopbackServer::WaitForRelease(std::chrono::milliseconds limit) const {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!_released && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

}  // namespace tilvo::engine::test
