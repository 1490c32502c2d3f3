// HTTP/1.1 (and HTTPS) over Boost.Beast: a few socket threads carry every connection
// asynchronously and handlers run on a pool of their own, so a connection costs memory, not a
// thread, and a client that is slow or silent holds nothing a handler needs. Every limit on what
// one client, or all of them, can hold comes from Settings.
//
// Threading: each socket thread runs an I/O context of its own (a lane) carrying its share of the
// connections, and each connection has a strand of its lane. Everything that touches a connection
// (reads, writes, timers, closing) runs on its strand; a handler on the pool hands its reply back
// to the strand. A socket thread held up in a storage call past the slow threshold gets a helper
// that runs its lane meanwhile, so the other connections of the lane are not held with it.
#pragma once

#include "server/AccessLog.h"
#include "server/CorsPolicy.h"
#include "server/SessionHost.h"
#include "server/Router.h"
#include "server/Settings.h"
#include "server/StorageInlineBudget.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/thread_pool.hpp>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace tilvo::server {

class HttpSessionBase;


class HttpTransport final : public SessionHost {
    struct Lane;

public:
    HttpTransport(const Settings& settings, const Router& router, AccessLog& accessLog);  // throws on a bad certificate or key
    ~HttpTransport();
    HttpTransport(const HttpTransport&) = delete;
    HttpTransport& operator=(const HttpTransport&) = delete;

    int Bind(const std::string& address, int port);  // the port bound; throws when it cannot bind
    // Serves until Stop(): then stops accepting, closes idle connections, gives requests in flight
    // --stop-grace to finish, closes the rest and returns once every handler has returned.
    void Run();
    void Stop();  // from any thread

    // What sessions use (SessionHost).
    const Settings& Limits() const override { return _settings; }
    const Router& Routes() const override { return _router; }
    AccessLog& Access() override { return _accessLog; }
    boost::asio::thread_pool& Handlers() override { return _handlers; }
    StorageInlineBudget& InlineStorage() override { return _inlineStorage; }
    const TrustedProxies& Proxies() const override { return _settings.TrustedProxy; }
    const CorsPolicy& Cors() const override { return _cors; }
    bool TakeBodyMemory(size_t bytes) override;
    void GiveBodyMemory(size_t bytes) override;
    bool Recount(const std::string& from, const std::string& to) override;
    void Unregister(uint64_t id, const std::string& countedAddress) override;
    void BeginInlineCall() override;  // the calling thread's lane counts the call
    void EndInlineCall() override;
    // From the storage watch, every few milliseconds: the oldest storage call in flight began at
    // `oldestStart`; lanes held in a call past the threshold get their helper.
    void StorageInFlight(std::chrono::steady_clock::time_point oldestStart, std::chrono::steady_clock::time_point now);

private:
    // One socket thread's I/O context, and what tells whether that thread is held in a storage call.
    struct Lane {
        boost::asio::io_context Io;
        boost::asio::executor_work_guard<boost::asio::io_context::executor_type> KeepRunning{boost::asio::make_work_guard(Io)};
        std::atomic<int> InCalls{0};
        std::atomic<std::chrono::steady_clock::rep> CallSince{0};  // when InCalls last went from 0 to 1
        std::atomic<bool> Helped{false};
        std::thread Helper;
    };
    static thread_local Lane* _currentLane;  // the lane the running thread (socket thread or helper) runs
    static void RunLane(Lane& lane);

    void Accept();
    void OnAccept(const boost::system::error_code& error, boost::asio::ip::tcp::socket socket);
    bool Admit(const std::string& address);  // "" counts toward the total only
    void RefuseConnection(boost::asio::ip::tcp::socket socket);
    void BeginStop();
    void AwaitSessions(std::chrono::steady_clock::time_point deadline, bool forced);
    void JoinHelpers();

    const Settings& _settings;
    const Router& _router;
    AccessLog& _accessLog;
    const CorsPolicy _cors;
    // Declared before the I/O context: sessions it still holds unregister while it is destroyed.
    std::mutex _mutex;
    std::unordered_map<std::string, int> _perAddress;
    std::unordered_map<uint64_t, std::weak_ptr<HttpSessionBase>> _sessions;
    uint64_t _nextId = 0;
    std::atomic<bool> _stopping{false};
    std::atomic<size_t> _bodyMemory{0};
    std::atomic<bool> _bodyBurst{false};  // bodies held reached a burst since the last trim
    std::atomic<std::chrono::steady_clock::rep> _lastTrim{0};
    std::unique_ptr<boost::asio::ssl::context> _tls;
    boost::asio::thread_pool _handlers;
    StorageInlineBudget _inlineStorage;
    std::mutex _helpersMutex;
    std::vector<std::unique_ptr<Lane>> _lanes;
    size_t _nextLane = 0;
    // The acceptor and the transport's timers, on the first lane: one strand, so stopping and
    // accepting take turns.
    boost::asio::strand<boost::asio::io_context::executor_type> _control;
    boost::asio::ip::tcp::acceptor _acceptor;
    boost::asio::steady_timer _retry;
    boost::asio::steady_timer _stopTimer;
    bool _acceptFailureLogged = false;
};

}  // namespace tilvo::server
