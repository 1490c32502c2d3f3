/*
 * Runs a small local web server that catches one browser redirect and holds its query parameters
 * until the game asks for them. Start binds a port and launches the listening thread, whose
 * handler stores the answer under the mutex; Take moves it out, and Stop ends the thread.
 */
#include "identity/LoopbackRedirect.h"

#include <httplib.h>

#include <chrono>
#include <utility>

namespace tilvo {

namespace {
constexpr const char* DonePage =
    "<!doctype html><html><head><meta charset=\"utf-8\"><title>Tilvo</title></head>"
    "<body><p>You can close this window and go back to Tilvo.</p></body></html>";
constexpr const char* LatePage =
    "<!doctype html><html><head><meta charset=\"utf-8\"><title>Tilvo</title></head>"
    "<body><p>This sign-in has already ended. Go back to Tilvo to try again.</p></body></html>";
}  // namespace

LoopbackRedirect::LoopbackRedirect() : _server(std::make_unique<httplib::Server>()) {}

LoopbackRedirect::~LoopbackRedirect() { Stop(); }

bool LoopbackRedirect::Start() {
    _server->set_keep_alive_max_count(1);  // a browser's idle connection must not hold up Stop()
    _server->set_read_timeout(5, 0);
    _server->Get("/", [this](const httplib::Request& request, httplib::Response& response) {
        std::lock_guard lock(_mutex);
        // Stays set after Take() has emptied the answer, so a reloaded page cannot deliver a
        // second one.
        if (_answered) {
            response.set_content(LatePage, "text/html; charset=utf-8");
            return;
        }
        Answer answer;
        for (const auto& [key, value] : request.params) answer.emplace(key, value);  // the first of a repeated key
        _answer = std::move(answer);
        _answered = true;
        response.set_header("Cache-Control", "no-store");
        response.set_content(DonePage, "text/html; charset=utf-8");
    });
    // Binding happens before the thread starts, so RedirectUri() has its real port as soon as
    // Start() returns true.
    _port = _server->bind_to_any_port("127.0.0.1");
    if (_port <= 0) return false;
    _thread = std::thread([this] {
        _server->listen_after_bind();
        // Ends the wait in Stop() when listening finished before Stop() ever saw the server
        // running.
        _listenEnded = true;
    });
    return true;
}

std::string LoopbackRedirect::RedirectUri() const { return "http://127.0.0.1:" + std::to_string(_port) + "/"; }

std::optional<LoopbackRedirect::Answer> LoopbackRedirect::Take() {
    std::lock_guard lock(_mutex);
    return std::exchange(_answer, std::nullopt);
}

void LoopbackRedirect::Stop() {
    // Covers a Start() that never ran or failed, and a second Stop(), such as the destructor's
    // after an explicit one.
    if (!_thread.joinable()) return;
    // A stop before the loop runs would be lost and leave the thread listening.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!_server->is_running() && !_listenEnded && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    _server->stop();
    _thread.join();
}

}  // namespace tilvo
