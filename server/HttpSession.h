// One client connection: reads requests under the transport's limits, hands each to the handler
// pool and writes its reply, streaming a file in chunks. Lives as long as its pending I/O.
#pragma once

#include "server/SessionHost.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>

#include <cstdint>
#include <memory>
#include <string>

namespace tilvo::server {

class HttpSessionBase {
public:
    virtual ~HttpSessionBase() = default;
    virtual void Start() = 0;
    virtual void BeginStop() = 0;   // from any thread: close when idle, otherwise after the reply
    virtual void ForceClose() = 0;  // from any thread
};

// `tls` is null for plain HTTP. `address` is the peer's; `counted` the address its connection is
// counted under ("": a trusted proxy's, not counted per address).
std::shared_ptr<HttpSessionBase> MakeHttpSession(SessionHost& transport, uint64_t id, std::string address, std::string counted,
                                                 boost::asio::ip::tcp::socket socket, boost::asio::ssl::context* tls);

}  // namespace tilvo::server
