/*
 * Makes one blocking GET per call to the provider whose base URL the object was built with. Split
 * takes that URL apart for Problem, the constructor and Get alike, so they agree on its form. Get
 * runs the coroutine Fetch on an I/O context of its own: resolve, connect, a TLS handshake for
 * https, then Exchange, which writes the request and reads the answer. A failed step throws out of
 * the coroutines and the exception is dropped, so the caller sees an empty result whatever went
 * wrong.
 */
#include "server/ProviderClient.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>

#include <arpa/inet.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <memory>

namespace tilvo::server {

namespace {
constexpr auto DEADLINE = std::chrono::seconds(5);  // for the whole call: connection, request and every byte of the answer
constexpr size_t MAX_ANSWER_BYTES = 256 * 1024;     // key sets and inspections are a few KiB
constexpr uint32_t MAX_HEADER_BYTES = 16 * 1024;

// An empty Port stands for the scheme's default. Path is empty or starts with a slash, and its
// trailing slashes are removed.
struct Parts {
    std::string Scheme;
    std::string Host;  // without brackets
    std::string Port;
    std::string Path;
};

std::optional<Parts> Split(const std::string& url) {
    Parts p;
    const size_t schemeEnd = url.find("://");
    if (schemeEnd == std::string::npos) return std::nullopt;
    p.Scheme = url.substr(0, schemeEnd);
    const size_t hostStart = schemeEnd + 3;
    const size_t pathStart = url.find('/', hostStart);
    std::string authority = url.substr(hostStart, pathStart == std::string::npos ? std::string::npos : pathStart - hostStart);
    p.Path = pathStart == std::string::npos ? "" : url.substr(pathStart);
    // Get appends its own path and query to Path, so a "?" or "#" in it would put that text in the
    // wrong part of the URL.
    if (authority.find('@') != std::string::npos || p.Path.find_first_of("?#") != std::string::npos) return std::nullopt;
    if (!authority.empty() && authority.front() == '[') {
        const size_t close = authority.find(']');
        if (close == std::string::npos) return std::nullopt;
        p.Host = authority.substr(1, close - 1);
        if (close + 1 < authority.size()) {
            if (authority[close + 1] != ':') return std::nullopt;
            p.Port = authority.substr(close + 2);
        }
    } else {
        // An IPv6 address without brackets fails the checks below: "::1" leaves an empty host, and
        // "fe80::1" leaves ":1" as the port, which is not all digits.
        const size_t colon = authority.find(':');
        p.Host = authority.substr(0, colon);
        if (colon != std::string::npos) p.Port = authority.substr(colon + 1);
    }
    if (p.Host.empty() || p.Host.find_first_of(" \t\r\n") != std::string::npos) return std::nullopt;
    if (!p.Port.empty() && (p.Port.size() > 5 || p.Port.find_first_not_of("0123456789") != std::string::npos)) return std::nullopt;
    while (!p.Path.empty() && p.Path.back() == '/') p.Path.pop_back();
    return p;
}

// An address literal of this machine; a name that merely starts like one is not.
bool IsLoopbackLiteral(const std::string& host) {
    if (host == "localhost") return true;
    in_addr v4{};
    if (inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    return inet_pton(AF_INET6, host.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}
}  // namespace

std::string ProviderClient::Problem(const std::string& url) {
    const auto parts = Split(url);
    if (!parts) return "is not a URL of the form scheme://host[:port][/path]";
    if (parts->Scheme == "https") return "";
    if (parts->Scheme == "http") return IsLoopbackLiteral(parts->Host) ? "" : "must use https (plain http only to a loopback address)";
    return "must use https";
}

ProviderClient::ProviderClient(const std::string& baseUrl) : _baseUrl(baseUrl) {
    if (const auto parts = Split(baseUrl)) _basePath = parts->Path;
}

namespace {
namespace beast = boost::beast;
namespace http = boost::beast::http;
namespace net = boost::asio;
using tcp = net::ip::tcp;

// Works on the plain socket and the TLS stream alike. A failed write or read throws before `out`
// is assigned, so `out` never holds part of an answer.
template <class Stream>
net::awaitable<void> Exchange(Stream& stream, const std::string& host, const std::string& target, std::optional<ProviderClient::Answer>& out) {
    http::request<http::empty_body> request{http::verb::get, target, 11};
    request.set(http::field::host, host);
    request.set(http::field::accept, "application/json");
    request.set(http::field::user_agent, "tilvo-server");
    request.keep_alive(false);
    co_await http::async_write(stream, request, net::use_awaitable);
    beast::flat_buffer buffer;
    http::response_parser<http::string_body> parser;
    // Both limits must be in place before the read, which is what enforces them.
    parser.header_limit(MAX_HEADER_BYTES);
    parser.body_limit(MAX_ANSWER_BYTES);  // a larger answer fails the read: nothing is returned
    co_await http::async_read(stream, buffer, parser, net::use_awaitable);
    out = ProviderClient::Answer{static_cast<int>(parser.get().result_int()), std::move(parser.get().body())};
}

// One request, start to end; `out` is set only once a whole answer has arrived.
net::awaitable<void> Fetch(Parts parts, std::string target, net::ssl::context* tls, std::shared_ptr<std::optional<ProviderClient::Answer>> out) {
    // The parameters are values because this frame lives on across suspensions; `tls` is the
    // exception and must outlive it. A null `tls` means plain HTTP.
    const auto executor = co_await net::this_coro::executor;
    const std::string port = parts.Port.empty() ? (tls ? "443" : "80") : parts.Port;
    // The resolver and the certificate check take the bare address, while the Host header needs
    // the brackets back: "::1" with port 8080 becomes "[::1]:8080".
    const std::string host = parts.Host.find(':') != std::string::npos ? "[" + parts.Host + "]" : parts.Host;
    const std::string hostHeader = parts.Port.empty() ? host : host + ":" + parts.Port;
    tcp::resolver resolver(executor);
    const auto endpoints = co_await resolver.async_resolve(parts.Host, port, net::use_awaitable);
    beast::tcp_stream socket(executor);
    co_await socket.async_connect(endpoints, net::use_awaitable);
    if (!tls) co_return co_await Exchange(socket, hostHeader, target, *out);
    beast::ssl_stream<beast::tcp_stream> stream(std::move(socket), *tls);
    // The certificate must name the host: by address for an address, by name (and SNI) otherwise.
    X509_VERIFY_PARAM* verify = SSL_get0_param(stream.native_handle());
    in6_addr scratch{};
    // Only the return value matters; an in6_addr is large enough to take either kind of address.
    const bool literal = inet_pton(AF_INET, parts.Host.c_str(), &scratch) == 1 || inet_pton(AF_INET6, parts.Host.c_str(), &scratch) == 1;
    if (literal) X509_VERIFY_PARAM_set1_ip_asc(verify, parts.Host.c_str());
    else {
        X509_VERIFY_PARAM_set1_host(verify, parts.Host.c_str(), 0);
        // SNI goes out in the first handshake message, so it must be set before async_handshake.
        SSL_set_tlsext_host_name(stream.native_handle(), parts.Host.c_str());
    }
    // A certificate that fails verification throws here, before the request with its query is
    // sent.
    co_await stream.async_handshake(net::ssl::stream_base::client, net::use_awaitable);
    co_await Exchange(stream, hostHeader, target, *out);
}
}  // namespace

std::optional<ProviderClient::Answer> ProviderClient::Get(const std::string& pathAndQuery) const {
    const auto parts = Split(_baseUrl);
    if (!parts) return std::nullopt;
    // Declared before the I/O context: the request's frame, destroyed with the context, uses it.
    std::unique_ptr<net::ssl::context> tls;
    if (parts->Scheme == "https") {
        tls = std::make_unique<net::ssl::context>(net::ssl::context::tls_client);
        tls->set_default_verify_paths();
        tls->set_verify_mode(net::ssl::verify_peer);
    }
    // Shared with the coroutine, which fills it in; it stays empty until then.
    auto out = std::make_shared<std::optional<Answer>>();
    net::io_context io(1);
    // The handler ignores the exception on purpose: an empty `out` already reports the failure.
    // Without a leading slash in `pathAndQuery`, base path "/v1" and "keys" would join as
    // "/v1keys".
    net::co_spawn(io, Fetch(*parts, _basePath + pathAndQuery, tls.get(), out), [](std::exception_ptr) {});
    // One deadline for the whole exchange: an answer trickled a byte at a time ends with it too.
    io.run_for(DEADLINE);
    // After a timeout the coroutine is still suspended and `out` is empty. Any complete answer is
    // returned whatever its status, so the caller must check Status.
    return *out;
}

}  // namespace tilvo::server
