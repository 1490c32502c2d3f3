#include "server/HttpTransport.h"

#include "server/HttpSession.h"

#include "engine/core/Log.h"

#include <boost/asio/bind_executor.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>

#include <malloc.h>
#include <sys/resource.h>

#include <array>
#include <stdexcept>
#include <thread>
#include <vector>

namespace tilvo::server {

namespace net = boost::asio;
using tcp = net::ip::tcp;

namespace {
constexpr int LISTEN_BACKLOG = 1024;
constexpr std::chrono::milliseconds ACCEPT_RETRY{50};
constexpr std::chrono::milliseconds STOP_POLL{50};
constexpr std::chrono::seconds FORCED_CLOSE_WAIT{5};  // after the grace: how long closed connections may take to go
constexpr rlim_t SPARE_FILES = 256;  // storage, logs, content files
constexpr size_t BODY_BURST = 8 << 20;          // bodies held at once that make a burst
constexpr size_t BODIES_AFTER_BURST = 1 << 20;  // what is left of them when it is over
// A storage call is well under a millisecond; one this long means the database is slow or away
// (a busy machine alone delays one by tens of milliseconds at times, and must not count).
constexpr std::chrono::milliseconds SLOW_STORAGE_CALL{50};
constexpr std::chrono::seconds POOL_AFTER_SLOW_CALL{5};

// Every connection is a descriptor: the soft limit (often 1024) goes up to the hard one as the
// connection limit needs.
void RaiseOpenFileLimit(int connections) {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return;
    const rlim_t wanted = static_cast<rlim_t>(connections) + SPARE_FILES;
    if (limit.rlim_cur < wanted) {
        limit.rlim_cur = limit.rlim_max == RLIM_INFINITY ? wanted : std::min(wanted, limit.rlim_max);
        setrlimit(RLIMIT_NOFILE, &limit);
    }
    if (limit.rlim_cur < wanted) {
        engine::Log::Warning("SERVER open-file limit {0} is below --max-connections {1}; connections beyond it wait", limit.rlim_cur, connections);
    }
}
}  // namespace

thread_local HttpTransport::Lane* HttpTransport::_currentLane = nullptr;

void HttpTransport::RunLane(Lane& lane) {
    _currentLane = &lane;
    lane.Io.run();
    _currentLane = nullptr;
}

HttpTransport::HttpTransport(const Settings& settings, const Router& router, AccessLog& accessLog)
    : _settings(settings),
      _router(router),
      _accessLog(accessLog),
      _cors(settings.CorsOrigin),
      _handlers(static_cast<size_t>(settings.EffectiveThreads())),
      // At least one socket thread stays out of storage calls, reading and answering the rest.
      _inlineStorage(settings.EffectiveIoThreads() - 1, SLOW_STORAGE_CALL, POOL_AFTER_SLOW_CALL),
      _lanes([count = settings.EffectiveIoThreads()] {
          std::vector<std::unique_ptr<Lane>> lanes;
          for (int i = 0; i < count; ++i) lanes.push_back(std::make_unique<Lane>());
          return lanes;
      }()),
      _control(net::make_strand(_lanes.front()->Io)),
      _acceptor(_control),
      _retry(_control),
      _stopTimer(_control) {
    if (_settings.UsesTls()) {
        _tls = std::make_unique<net::ssl::context>(net::ssl::context::tls_server);
        _tls->set_options(net::ssl::context::default_workarounds | net::ssl::context::no_sslv2 | net::ssl::context::no_sslv3 |
                          net::ssl::context::no_tlsv1 | net::ssl::context::no_tlsv1_1 | net::ssl::context::no_compression);
        boost::system::error_code ec;
        _tls->use_certificate_chain_file(_settings.CertFile, ec);
        if (!ec) _tls->use_private_key_file(_settings.KeyFile, net::ssl::context::pem, ec);
        if (ec) throw std::runtime_error("cannot load the TLS certificate or key");
    }
    RaiseOpenFileLimit(_settings.MaxConnections);
}

HttpTransport::~HttpTransport() {
    for (auto& lane : _lanes) lane->Io.stop();
    JoinHelpers();
    _handlers.join();
}

int HttpTransport::Bind(const std::string& address, int port) {
    const std::string where = port == 0 ? address : address + ":" + std::to_string(port);
    boost::system::error_code ec;
    tcp::resolver resolver(_lanes.front()->Io);
    const auto endpoints = resolver.resolve(address, std::to_string(port), tcp::resolver::numeric_service, ec);
    if (ec || endpoints.empty()) throw std::runtime_error("cannot bind to " + where);
    const tcp::endpoint endpoint = *endpoints.begin();
    _acceptor.open(endpoint.protocol(), ec);
    if (!ec) _acceptor.set_option(net::socket_base::reuse_address(true), ec);
    if (!ec) _acceptor.bind(endpoint, ec);
    if (!ec) _acceptor.listen(LISTEN_BACKLOG, ec);
    if (ec) throw std::runtime_error("cannot bind to " + where);
    // Plain HTTP only where nobody else can listen in: checked on the socket as bound.
    const tcp::endpoint bound = _acceptor.local_endpoint();
    if (!_tls && !IsLoopbackSocketAddress(bound.data())) throw std::runtime_error("plain HTTP is served only on loopback; the bound address is not");
    return bound.port();
}

void HttpTransport::Run() {
    net::post(_control, [this] { Accept(); });
    std::vector<std::thread> threads;
    for (size_t i = 1; i < _lanes.size(); ++i) threads.emplace_back([lane = _lanes[i].get()] { RunLane(*lane); });
    RunLane(*_lanes.front());
    for (auto& thread : threads) thread.join();
    JoinHelpers();
    _handlers.join();
}

void HttpTransport::JoinHelpers() {
    std::lock_guard lock(_helpersMutex);
    for (auto& lane : _lanes) {
        if (lane->Helper.joinable()) lane->Helper.join();
    }
}

void HttpTransport::BeginInlineCall() {
    Lane* lane = _currentLane;
    if (lane && lane->InCalls.fetch_add(1, std::memory_order_relaxed) == 0)
        lane->CallSince.store(std::chrono::steady_clock::now().time_since_epoch().count(), std::memory_order_relaxed);
}

// On the thread that began the call, whose lane has not changed meanwhile.
void HttpTransport::EndInlineCall() {
    if (Lane* lane = _currentLane) lane->InCalls.fetch_sub(1, std::memory_order_relaxed);
}

void HttpTransport::StorageInFlight(std::chrono::steady_clock::time_point oldestStart, std::chrono::steady_clock::time_point now) {
    _inlineStorage.InFlightSince(oldestStart, now);
    const auto held = std::chrono::duration_cast<std::chrono::steady_clock::duration>(SLOW_STORAGE_CALL).count();
    std::lock_guard lock(_helpersMutex);
    if (_stopping) return;
    for (auto& lane : _lanes) {
        if (lane->Helped.load(std::memory_order_relaxed) || lane->InCalls.load(std::memory_order_relaxed) == 0) continue;
        if (now.time_since_epoch().count() - lane->CallSince.load(std::memory_order_relaxed) < held) continue;
        // The lane's thread is held: a helper runs its other connections until the call returns.
        if (lane->Helper.joinable()) lane->Helper.join();  // the last one has ended (Helped was false)
        lane->Helped = true;
        lane->Helper = std::thread([lane = lane.get()] {
            _currentLane = lane;
            while (lane->InCalls.load(std::memory_order_relaxed) > 0 && !lane->Io.stopped()) lane->Io.run_for(std::chrono::milliseconds(10));
            lane->Helped = false;
        });
    }
}

void HttpTransport::Stop() {
    net::post(_control, [this] { BeginStop(); });
}

void HttpTransport::Accept() {
    if (_stopping) return;
    // Each connection gets a strand of its own; the handler comes back on the acceptor's.
    Lane& next = *_lanes[_nextLane++ % _lanes.size()];
    _acceptor.async_accept(net::make_strand(next.Io), net::bind_executor(_control, [this](const boost::system::error_code& error, tcp::socket socket) {
                               OnAccept(error, std::move(socket));
                           }));
}

void HttpTransport::OnAccept(const boost::system::error_code& error, tcp::socket socket) {
    if (_stopping || error == net::error::operation_aborted) return;
    if (error) {
        // Out of descriptors, most likely: the queued connections wait for one to close.
        if (!_acceptFailureLogged) engine::Log::Warning("SERVER cannot accept a connection: {0}", error.message());
        _acceptFailureLogged = true;
        _retry.expires_after(ACCEPT_RETRY);
        _retry.async_wait([this](const boost::system::error_code& waited) {
            if (!waited) Accept();
        });
        return;
    }
    _acceptFailureLogged = false;
    boost::system::error_code ec;
    const auto remote = socket.remote_endpoint(ec);
    const std::string address = ec ? std::string() : TrustedProxies::Canonical(remote.address().to_string()).value_or(std::string());
    if (ec || address.empty()) {
        socket.close(ec);
        return Accept();
    }
    // A trusted proxy carries many clients: its connections count toward the total only, and a
    // PROXY header may name the client to count them under.
    const std::string counted = Proxies().Trusts(address) ? std::string() : address;
    if (!Admit(counted)) {
        RefuseConnection(std::move(socket));
        return Accept();
    }
    socket.set_option(tcp::no_delay(true), ec);
    const uint64_t id = ++_nextId;  // only the acceptor's strand counts
    auto session = MakeHttpSession(*this, id, address, counted, std::move(socket), _tls.get());
    {
        std::lock_guard lock(_mutex);
        _sessions.emplace(id, session);
    }
    session->Start();
    Accept();
}

bool HttpTransport::Admit(const std::string& address) {
    std::lock_guard lock(_mutex);
    if (static_cast<int>(_sessions.size()) >= _settings.MaxConnections) return false;
    if (address.empty()) return true;
    int& open = _perAddress[address];
    if (open >= _settings.MaxConnectionsPerAddress) return false;
    ++open;
    return true;
}

bool HttpTransport::Recount(const std::string& from, const std::string& to) {
    std::lock_guard lock(_mutex);
    if (!to.empty()) {
        int& open = _perAddress[to];
        if (open >= _settings.MaxConnectionsPerAddress) return false;
        ++open;
    }
    if (auto it = _perAddress.find(from); !from.empty() && it != _perAddress.end() && --it->second <= 0) _perAddress.erase(it);
    return true;
}

namespace {
// A connection over a limit is told so, where the protocol allows it before anything is read
// (plain HTTP; TLS would need a handshake first), then closed. It holds its descriptor a second at
// most, reading what the client still sends so that the reply is not lost to a reset.
class Refusal : public std::enable_shared_from_this<Refusal> {
public:
    explicit Refusal(tcp::socket socket) : _socket(std::move(socket)), _timer(_socket.get_executor()) {}
    void Start(bool tell) {
        _timer.expires_after(std::chrono::seconds(1));
        _timer.async_wait([self = shared_from_this()](const boost::system::error_code& error) {
            if (!error) self->Close();
        });
        if (!tell) return Close();
        static const std::string reply = [] {
            const std::string body = R"({"error":1,"message":"too many connections; try again later","code":"SERVER-EBUSY"})";
            return "HTTP/1.1 503 Service Unavailable\r\nRetry-After: " + std::to_string(HttpTransport::RETRY_AFTER_SECONDS) +
                   "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
        }();
        net::async_write(_socket, net::buffer(reply), [self = shared_from_this()](const boost::system::error_code& error, size_t) {
            if (error) return self->Close();
            boost::system::error_code ec;
            self->_socket.shutdown(tcp::socket::shutdown_send, ec);
            self->Drain();
        });
    }

private:
    void Drain() {
        _socket.async_read_some(net::buffer(_sink), [self = shared_from_this()](const boost::system::error_code& error, size_t size) {
            self->_drained += size;
            if (error || self->_drained > 64 * 1024) return self->Close();
            self->Drain();
        });
    }
    void Close() {
        boost::system::error_code ec;
        _timer.cancel();
        _socket.close(ec);
    }
    tcp::socket _socket;
    net::steady_timer _timer;
    std::array<char, 4096> _sink{};
    size_t _drained = 0;
};
}  // namespace

void HttpTransport::RefuseConnection(tcp::socket socket) {
    std::make_shared<Refusal>(std::move(socket))->Start(!_tls);
}

bool HttpTransport::TakeBodyMemory(size_t bytes) {
    // One body of the largest size always fits, so that a budget below it still serves requests.
    const size_t budget = std::max(_settings.MaxBodyMemoryBytes, _settings.MaxBodyBytes);
    size_t held = _bodyMemory.load(std::memory_order_relaxed);
    do {
        if (held + bytes > budget) return false;
    } while (!_bodyMemory.compare_exchange_weak(held, held + bytes, std::memory_order_relaxed));
    if (held + bytes >= BODY_BURST) _bodyBurst.store(true, std::memory_order_relaxed);
    return true;
}

void HttpTransport::GiveBodyMemory(size_t bytes) {
    const size_t held = _bodyMemory.fetch_sub(bytes, std::memory_order_relaxed) - bytes;
    // After a burst of bodies the heap keeps their pages: once it is over they go back to the
    // system, on the pool, at most once a second. (A fixed mmap threshold would do it for every
    // body, but costs every large allocation, a password hash's 19 MiB among them, its page faults.)
    if (held > BODIES_AFTER_BURST || !_bodyBurst.exchange(false, std::memory_order_relaxed)) return;
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    auto last = _lastTrim.load(std::memory_order_relaxed);
    if (now - last < std::chrono::steady_clock::duration(std::chrono::seconds(1)).count() ||
        !_lastTrim.compare_exchange_strong(last, now, std::memory_order_relaxed)) {
        _bodyBurst = true;  // the next release tries again
        return;
    }
    net::post(_handlers, [] { malloc_trim(0); });
}

void HttpTransport::Unregister(uint64_t id, const std::string& countedAddress) {
    std::lock_guard lock(_mutex);
    _sessions.erase(id);
    if (countedAddress.empty()) return;
    auto it = _perAddress.find(countedAddress);
    if (it != _perAddress.end() && --it->second <= 0) _perAddress.erase(it);
}

void HttpTransport::BeginStop() {
    if (_stopping.exchange(true)) return;
    boost::system::error_code ec;
    _acceptor.close(ec);
    _retry.cancel();
    for (auto& lane : _lanes) lane->KeepRunning.reset();  // each socket thread ends once its connections have
    std::vector<std::shared_ptr<HttpSessionBase>> sessions;
    {
        std::lock_guard lock(_mutex);
        for (auto& [id, weak] : _sessions) {
            if (auto session = weak.lock()) sessions.push_back(std::move(session));
        }
    }
    for (auto& session : sessions) session->BeginStop();
    AwaitSessions(std::chrono::steady_clock::now() + std::chrono::seconds(_settings.StopGraceSeconds), false);
}

void HttpTransport::AwaitSessions(std::chrono::steady_clock::time_point deadline, bool forced) {
    std::vector<std::shared_ptr<HttpSessionBase>> late;
    {
        std::lock_guard lock(_mutex);
        const auto now = std::chrono::steady_clock::now();
        const bool gone = _sessions.empty();
        if (gone || (forced && now >= deadline + FORCED_CLOSE_WAIT)) {
            // End the socket threads outright: an operation a closed connection left queued
            // kept one of them waiting for ever after every connection had gone.
            if (!gone) engine::Log::Warning("SERVER connections still open after being closed: {0}; stopping anyway", _sessions.size());
            for (auto& lane : _lanes) lane->Io.stop();
            return;
        }
        if (!forced && now >= deadline) {
            engine::Log::Warning("SERVER stop grace over, closing connections still busy: {0}", _sessions.size());
            for (auto& [id, weak] : _sessions) {
                if (auto session = weak.lock()) late.push_back(std::move(session));
            }
            forced = true;
        }
    }
    for (auto& session : late) session->ForceClose();
    late.clear();
    _stopTimer.expires_after(STOP_POLL);
    _stopTimer.async_wait([this, deadline, forced](const boost::system::error_code& error) {
        if (!error) AwaitSessions(deadline, forced);
    });
}

}  // namespace tilvo::server
