#include "server/Server.h"

#include "server/Reply.h"
#include "server/Routes.h"
#include "server/handlers/StatusHandler.h"

#include "engine/core/Log.h"

#include <sys/socket.h>

#include <chrono>
#include <stdexcept>

namespace tilvo::server {

namespace {
// httplib listens with a backlog of 5; a burst of new connections beyond that has its SYNs
// dropped and retried a second later. Listening again on the bound socket widens the queue.
template <class Base>
class WideBacklog : public Base {
public:
    using Base::Base;
    void Widen(int backlog) { ::listen(this->svr_sock_, backlog); }
    bool BoundToLoopback() const {
        sockaddr_storage bound{};
        socklen_t length = sizeof bound;
        return ::getsockname(this->svr_sock_, reinterpret_cast<sockaddr*>(&bound), &length) == 0 &&
               IsLoopbackSocketAddress(reinterpret_cast<const sockaddr*>(&bound));
    }
};
constexpr int LISTEN_BACKLOG = 1024;

thread_local std::chrono::steady_clock::time_point RequestStart;
constexpr size_t KEEP_ALIVE_REQUESTS = 10000;
constexpr time_t KEEP_ALIVE_SECONDS = 5;
constexpr time_t IO_TIMEOUT_SECONDS = 10;
constexpr size_t TOKEN_CACHE_SIZE = 65536;  // a few MiB
}  // namespace

Server::Server(Settings settings)
    : _settings(std::move(settings)),
      _storage(Storage::Open(_settings.EffectiveDatabase(), _settings.DbPoolSize)),
      _themes(ThemeCatalog::Load(_settings.ContentDir, _settings.EffectivePublicUrl())),
      _content(_settings.ContentDir),
      _events(std::make_unique<EventSink>(*_storage)),
      _signupLimiter(_settings.SignupPerMinute),
      _eventLimiter(_settings.EventsPerMinute),
      _tokens(TOKEN_CACHE_SIZE),
      _accessLog(_settings.AccessLog) {
    _context = std::make_unique<ServiceContext>(ServiceContext{_settings, *_storage, _boards, _themes, _content, *_events, _signupLimiter,
                                                               _eventLimiter, _tokens, StatusHandler::BuildConfigReply(_settings)});
    if (_settings.UsesTls()) {
        auto tls = std::make_unique<WideBacklog<httplib::SSLServer>>(_settings.CertFile.c_str(), _settings.KeyFile.c_str());
        _widenBacklog = [server = tls.get()] { server->Widen(LISTEN_BACKLOG); };
        _http = std::move(tls);
    } else {
        auto plain = std::make_unique<WideBacklog<httplib::Server>>();
        _widenBacklog = [server = plain.get()] {
            // Plain HTTP only where nobody else can listen in: checked on the socket as bound.
            if (!server->BoundToLoopback()) throw std::runtime_error("plain HTTP is served only on loopback; the bound address is not");
            server->Widen(LISTEN_BACKLOG);
        };
        _http = std::move(plain);
    }
    if (!_http->is_valid()) throw std::runtime_error("cannot load the TLS certificate or key");
    ConfigureHttp();
    RegisterRoutes(*_http, *_context);
}

Server::~Server() {
    Stop();
    _http.reset();
    _events.reset();   // writes queued events while storage is still open
    _context.reset();
    _storage.reset();
}

void Server::ConfigureHttp() {
    const int threads = _settings.EffectiveThreads();
    _http->new_task_queue = [threads] { return std::make_unique<httplib::ThreadPool>(static_cast<size_t>(threads)).release(); };
    _http->set_payload_max_length(_settings.MaxBodyBytes);
    _http->set_keep_alive_max_count(KEEP_ALIVE_REQUESTS);
    _http->set_keep_alive_timeout(KEEP_ALIVE_SECONDS);
    _http->set_read_timeout(IO_TIMEOUT_SECONDS, 0);
    _http->set_write_timeout(IO_TIMEOUT_SECONDS, 0);
    _http->set_tcp_nodelay(true);
    _http->set_pre_routing_handler([](const httplib::Request&, httplib::Response&) {
        RequestStart = std::chrono::steady_clock::now();
        return httplib::Server::HandlerResponse::Unhandled;
    });
    _http->set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request&, httplib::Response& res) {
        if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
        if (res.status == 413) {
            // The game reads failures only from a success status.
            Reply::Fail(res, "REQ-ETOOLARGE", "request body is too large");
        } else if (res.status == 404) {
            Reply::Fail(res, "REQ-ENOTFOUND", "no such path", 404);
        } else {
            Reply::Fail(res, "HTTP-E" + std::to_string(res.status), "request not served", res.status);
        }
        return httplib::Server::HandlerResponse::Handled;
    }));
    _http->set_exception_handler([](const httplib::Request& req, httplib::Response& res, std::exception_ptr ep) {
        std::string what = "unknown";
        try {
            std::rethrow_exception(ep);
        } catch (const std::exception& e) {
            what = e.what();
        } catch (...) {
        }
        engine::Log::ErrorText("SERVER " + req.path + " failed: " + what);
        Reply::Fail(res, "SERVER-EINTERNAL", "internal error", 500);
    });
    _http->set_logger([this](const httplib::Request& req, const httplib::Response& res) {
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - RequestStart).count();
        _accessLog.Write(req, res, ms);
    });
}

int Server::Bind() {
    if (_settings.Port == 0) {
        const int port = _http->bind_to_any_port(_settings.Listen);
        if (port <= 0) throw std::runtime_error("cannot bind to " + _settings.Listen);
        // URLs made before the port was known are made again with it.
        _settings.Port = port;
        _themes = ThemeCatalog::Load(_settings.ContentDir, _settings.EffectivePublicUrl());
        _context->ConfigReply = StatusHandler::BuildConfigReply(_settings);
        _widenBacklog();
        return port;
    }
    if (!_http->bind_to_port(_settings.Listen, _settings.Port)) {
        throw std::runtime_error("cannot bind to " + _settings.Listen + ":" + std::to_string(_settings.Port));
    }
    _widenBacklog();
    return _settings.Port;
}

void Server::Run() { _http->listen_after_bind(); }

void Server::Stop() {
    if (_http) _http->stop();
}

}  // namespace tilvo::server
