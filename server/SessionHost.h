// What a client connection uses of the transport that accepted it: the limits, the routes, the
// handler pool and the budgets all connections share. The transport implements it; a connection
// knows only this, so the transport may create connections without the two knowing each other.
#pragma once

#include <boost/asio/thread_pool.hpp>

#include <cstddef>
#include <cstdint>
#include <string>

namespace tilvo::server {

class AccessLog;
class CorsPolicy;
class Router;
class StorageInlineBudget;
class TrustedProxies;
struct Settings;

class SessionHost {
public:
    static constexpr int RETRY_AFTER_SECONDS = 2;  // told to a client refused for a connection limit

    virtual const Settings& Limits() const = 0;
    virtual const Router& Routes() const = 0;
    virtual AccessLog& Access() = 0;
    virtual boost::asio::thread_pool& Handlers() = 0;
    virtual StorageInlineBudget& InlineStorage() = 0;
    virtual const TrustedProxies& Proxies() const = 0;
    virtual const CorsPolicy& Cors() const = 0;
    // Room for a request body of `bytes` in the budget of bodies held at once; false: none now.
    virtual bool TakeBodyMemory(std::size_t bytes) = 0;
    virtual void GiveBodyMemory(std::size_t bytes) = 0;
    // The connection is counted under `to` instead of `from` ("": not counted, a proxy's); false,
    // and nothing changed, when `to` has all the connections it may have.
    virtual bool Recount(const std::string& from, const std::string& to) = 0;
    virtual void Unregister(std::uint64_t id, const std::string& countedAddress) = 0;

    // Around a storage call a socket thread makes itself: begun and ended on that thread.
    virtual void BeginInlineCall() = 0;
    virtual void EndInlineCall() = 0;
    class InlineCall {
    public:
        explicit InlineCall(SessionHost& host) : _host(host) { _host.BeginInlineCall(); }
        ~InlineCall() { _host.EndInlineCall(); }
        InlineCall(const InlineCall&) = delete;
        InlineCall& operator=(const InlineCall&) = delete;

    private:
        SessionHost& _host;
    };

protected:
    ~SessionHost() = default;
};

}  // namespace tilvo::server
