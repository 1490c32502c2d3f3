// The PROXY protocol header (versions 1 and 2) a layer-4 proxy puts before a connection's own
// bytes to name the client. Read only from a trusted proxy (TrustedProxies); the bytes after it
// are the connection's HTTP (or TLS) as the client sent them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tilvo::server {

class ProxyHeader {
public:
    static constexpr size_t MAX_V1 = 107;  // the longest version 1 line, its CRLF included

    enum class State {
        NoHeader,    // the connection does not start with one: its bytes are all the client's
        Incomplete,  // a header has begun; more bytes are needed
        Bad,         // a header that cannot be read: the connection is closed
        Done,        // `Length` bytes were the header
    };
    struct Result {
        State What = State::NoHeader;
        size_t Length = 0;
        std::string Client;  // the source address, canonical; empty when the header names none (LOCAL, UNKNOWN)
    };

    static Result Parse(std::string_view bytes);  // the connection's first bytes
};

}  // namespace tilvo::server
