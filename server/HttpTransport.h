// HTTP/1.1 (and HTTPS) over Boost.Beast: a few socket threads carry every connection
// asynchronously and handlers run on a pool of their own, so a connection costs memory, not a
// thread, and a client that is slow or silent holds nothing a handler needs. Every limit on what
// one client, or all of them, can hold comes from Settings.
//
// Threading: the socket threads share one I/O context, and each connection has a strand of it.
// Everything that touches a connection (reads, writes, timers, closing) runs on its strand;
// a handler on the pool hands its reply back to the strand. A socket thread held up (a storage
// call) is one thread fewer, never a connection stuck.
#pragma once

#include "server/AccessLog.h"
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
#include <unordered_map>
#include <vector>

namespace tilvo::server {

class HttpSessionBase;

class HttpTransport {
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

    // What sessions use.
    const Settings& Limits() const { return _settings; }
    const Router& Routes() const { return _router; }
    AccessLog& Access() { return _accessLog; }
    boost::asio::thread_pool& Handlers() { return _handlers; }
    StorageInlineBudget& InlineStorage() { return _inlineStorage; }
    void Unregister(uint64_t id, const std::string& address);

private:
    void Accept();
    void OnAccept(const boost::system::error_code& error, boost::asio::ip::tcp::socket socket);
    bool Admit(const std::string& address);
    void BeginStop();
    void AwaitSessions(std::chrono::steady_clock::time_point deadline, bool forced);

    const Settings& _settings;
    const Router& _router;
    AccessLog& _accessLog;
    // Declared before the I/O context: sessions it still holds unregister while it is destroyed.
    std::mutex _mutex;
    std::unordered_map<std::string, int> _perAddress;
    std::unordered_map<uint64_t, std::weak_ptr<HttpSessionBase>> _sessions;
    uint64_t _nextId = 0;
    std::atomic<bool> _stopping{false};
    std::unique_ptr<boost::asio::ssl::context> _tls;
    boost::asio::thread_pool _handlers;
    StorageInlineBudget _inlineStorage;
    const int _ioThreads;
    boost::asio::io_context _io;
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> _keepRunning;
    // The acceptor and the transport's timers: one strand, so stopping and accepting take turns.
    boost::asio::strand<boost::asio::io_context::executor_type> _control;
    boost::asio::ip::tcp::acceptor _acceptor;
    boost::asio::steady_timer _retry;
    boost::asio::steady_timer _stopTimer;
    bool _acceptFailureLogged = false;
};

}  // namespace tilvo::server
