#include "server/HttpSession.h"

#include "server/AccessLog.h"
#include "server/ByteRange.h"
#include "server/CorsPolicy.h"
#include "server/ProxyHeader.h"
#include "server/Query.h"
#include "server/Reply.h"
#include "server/Router.h"
#include "server/Settings.h"
#include "server/StorageInlineBudget.h"

#include "engine/core/Log.h"

#include <boost/asio/bind_executor.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/range/iterator_range.hpp>

#include <algorithm>
#include <functional>
#include <optional>

namespace tilvo::server {

namespace beast = boost::beast;
namespace http = boost::beast::http;
namespace net = boost::asio;
using tcp = net::ip::tcp;
using Clock = std::chrono::steady_clock;

namespace {

constexpr std::chrono::seconds WRITE_TIMEOUT{10};   // each write of a reply or of one chunk of a file
constexpr std::chrono::seconds LINGER_TIMEOUT{1};   // reading what a refused client still sends, so it sees the reply
constexpr size_t LINGER_BYTES = 64 * 1024;
constexpr size_t FILE_CHUNK = 64 * 1024;
// Small, because every waiting connection has this much buffer prepared.
constexpr size_t FIRST_READ = 1024;
constexpr size_t READ_SLACK = 64 * 1024;  // beyond the head limit, for what one read brings of a body
constexpr std::string_view CONTINUE = "HTTP/1.1 100 Continue\r\n\r\n";

// The replies a request gets when no handler answers it; failures the game reads go out with 200.
void ErrorReply(Response& res, int status) {
    res = Response();
    if (status == 413) Reply::Fail(res, "REQ-ETOOLARGE", "request body is too large");
    else if (status == 503) {
        Reply::Fail(res, "SERVER-EBUSY", "server is busy; try again later", 503);
        res.set_header("Retry-After", std::to_string(SessionHost::RETRY_AFTER_SECONDS));
    }
    else if (status == 404) Reply::Fail(res, "REQ-ENOTFOUND", "no such path", 404);
    else Reply::Fail(res, "HTTP-E" + std::to_string(status), "request not served", status);
}

bool KnownMethod(std::string_view method) {
    for (std::string_view m : {"GET", "HEAD", "POST", "PUT", "DELETE", "OPTIONS", "PATCH", "CONNECT", "TRACE"}) {
        if (method == m) return true;
    }
    return false;
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// Each coding of every line of a header that lists codings ("a, b" and a second line alike).
template <class Visit>
void ForEachCoding(const http::request_parser<http::string_body>::value_type& head, http::field field, Visit visit) {
    for (const auto& line : boost::make_iterator_range(head.equal_range(field))) {
        std::string_view list = line.value();
        while (true) {
            const size_t comma = list.find(',');
            visit(Trim(list.substr(0, comma)));
            if (comma == std::string_view::npos) break;
            list.remove_prefix(comma + 1);
        }
    }
}

// What a request's framing and head must be before its body is read: 0 when they are, else the
// status it is refused with (and the connection closed, as its end cannot be known).
int FramingProblem(const http::request_parser<http::string_body>::value_type& head) {
    // Chunked, alone, is the only transfer coding: any other would leave the body's end unknown,
    // and what followed would be read as the next request (RFC 9112, 6.3).
    int transferCodings = 0;
    bool chunkedLast = false;
    ForEachCoding(head, http::field::transfer_encoding, [&](std::string_view coding) {
        ++transferCodings;
        chunkedLast = beast::iequals(coding, "chunked");
    });
    if (transferCodings > 0 && (transferCodings > 1 || !chunkedLast)) return 400;
    // Bodies are taken as sent; inflating one would let a small request become a large one.
    bool encoded = false;
    ForEachCoding(head, http::field::content_encoding, [&](std::string_view coding) { encoded = encoded || !beast::iequals(coding, "identity"); });
    if (encoded) return 415;
    // HTTP/1.1 names its host once (RFC 9112, 3.2).
    const auto hosts = head.equal_range(http::field::host);
    if (head.version() >= 11 && std::distance(hosts.first, hosts.second) != 1) return 400;
    return 0;
}

// Runs on the handler pool: the route's handler, or the reply for no route and for a handler that threw.
std::unique_ptr<Response> Answer(const Router& routes, Request& req) {
    auto res = std::make_unique<Response>();
    try {
        // A NUL would cut a decoded path short wherever it meets the file system.
        if (!KnownMethod(req.method) || req.path.find('\0') != std::string::npos) ErrorReply(*res, 400);
        else if (!routes.Dispatch(req, *res)) ErrorReply(*res, 404);
        if (res->status == -1) res->status = 200;
    } catch (const std::exception& e) {
        engine::Log::ErrorText("SERVER " + req.path + " failed: " + e.what());
        Reply::Fail(*res, "SERVER-EINTERNAL", "internal error", 500);
    } catch (...) {
        engine::Log::ErrorText("SERVER " + req.path + " failed: unknown");
        Reply::Fail(*res, "SERVER-EINTERNAL", "internal error", 500);
    }
    if (res->status >= 400 && res->body.empty() && !res->content_provider_) ErrorReply(*res, res->status);
    return res;
}

template <class Stream>
Stream MakeStream(tcp::socket&& socket, net::ssl::context* tls) {
    // The context is dereferenced for the TLS stream only, so it may be null for a plain one.
    if constexpr (std::is_same_v<Stream, beast::tcp_stream>) return Stream(std::move(socket));
    else return Stream(std::move(socket), *tls);
}

template <class Stream>
class HttpSession final : public HttpSessionBase, public std::enable_shared_from_this<HttpSession<Stream>> {
public:
    static constexpr bool TLS = !std::is_same_v<Stream, beast::tcp_stream>;

    HttpSession(SessionHost& transport, uint64_t id, std::string address, std::string counted, tcp::socket&& socket, net::ssl::context* tls)
        : _transport(transport),
          _limits(transport.Limits()),
          _id(id),
          _address(std::move(address)),
          _counted(std::move(counted)),
          _stream(MakeStream<Stream>(std::move(socket), tls)),
          _buffer(static_cast<size_t>(_limits.MaxHeaderBytes) + READ_SLACK),
          _keepAliveValue("timeout=" + std::to_string(_limits.IdleTimeoutSeconds)) {
        _sink.write = [this](const char* data, size_t size) {
            _chunk.append(data, size);
            return true;
        };
        // Chunk extensions are held while read like the body: they count toward --max-body.
        _chunkHeader = [this](uint64_t size, std::string_view extensions, beast::error_code& ec) {
            _extensionBytes += extensions.size();
            if (_extensionBytes + _parser->get().body().size() + size > _limits.MaxBodyBytes) ec = http::error::body_limit;
        };
    }

    ~HttpSession() override {
        ReleaseBody();
        _transport.Unregister(_id, _counted);
    }

    void ReleaseBody() {
        if (_bodyReserved > 0) _transport.GiveBodyMemory(_bodyReserved);
        _bodyReserved = 0;
    }

    void Start() override {
        beast::error_code ec;
        const auto remote = Lowest().socket().remote_endpoint(ec);
        _remotePort = ec ? -1 : remote.port();
        const auto local = Lowest().socket().local_endpoint(ec);
        if (!ec) {
            _localAddress = local.address().to_string();
            _localPort = local.port();
        }
        if (_transport.Proxies().Trusts(_address)) return ReadProxyHeader();
        Begin();
    }

    void Begin() {
        if constexpr (TLS) {
            _phase = Phase::Head;
            Lowest().expires_after(std::chrono::seconds(_limits.HeadTimeoutSeconds));
            // What came with a PROXY header of the handshake is handed to it. (Beast's constraint on
            // this overload asks for a handler callable without the count too.)
            _stream.async_handshake(net::ssl::stream_base::server, _buffer.cdata(),
                                    [self = this->shared_from_this()](const beast::error_code& error, size_t used = 0) {
                                        if (error) return self->Shut();
                                        self->_buffer.consume(used);
                                        self->AwaitRequest();
                                    });
        } else {
            AwaitRequest();
        }
    }

    // A trusted proxy may begin the connection with a PROXY header naming the client; the limits
    // per address then count the client, and the logs and rates see it.
    void ReadProxyHeader() {
        _phase = Phase::Head;
        const auto bytes = _buffer.data();
        const auto header = ProxyHeader::Parse(std::string_view(static_cast<const char*>(bytes.data()), bytes.size()));
        switch (header.What) {
        case ProxyHeader::State::NoHeader:
            return Begin();
        case ProxyHeader::State::Bad:
            return Shut();
        case ProxyHeader::State::Incomplete:
            if (_buffer.size() == 0) Lowest().expires_after(std::chrono::seconds(_limits.HeadTimeoutSeconds));
            Lowest().async_read_some(_buffer.prepare(FIRST_READ), [self = this->shared_from_this()](const beast::error_code& error, size_t size) {
                if (error) return self->Shut();
                self->_buffer.commit(size);
                self->ReadProxyHeader();
            });
            return;
        case ProxyHeader::State::Done:
            break;
        }
        _buffer.consume(header.Length);
        if (!header.Client.empty() && header.Client != _address) {
            if (!_transport.Recount(_counted, _transport.Proxies().Trusts(header.Client) ? std::string() : header.Client)) {
                if constexpr (TLS) return Shut();  // no reply before a handshake
                else return RefuseBusy();
            }
            _counted = _transport.Proxies().Trusts(header.Client) ? std::string() : header.Client;
            _address = header.Client;
        }
        Begin();
    }

    void RefuseBusy() {
        _phase = Phase::Busy;
        _requestStart = Clock::now();
        _keepAlive = false;
        _parser.reset();
        auto req = MakeRequest(false);
        auto res = std::make_unique<Response>();
        Reply::Fail(*res, "SERVER-EBUSY", "too many connections; try again later", 503);
        res->set_header("Retry-After", std::to_string(SessionHost::RETRY_AFTER_SECONDS));
        Respond(std::move(req), std::move(res));
    }

    void BeginStop() override {
        net::post(_stream.get_executor(), [self = this->shared_from_this()] {
            // In the Busy phase the flag takes effect later: the reply is still written, and
            // Finish closes the connection after it.
            self->_stopping = true;
            // Nothing of a request has been read yet: there is nothing to finish.
            if (self->_phase == Phase::Idle || self->_phase == Phase::Head) self->Shut();
        });
    }

    void ForceClose() override {
        // Unlike BeginStop this does not look at the phase, so a reply may be cut off in the
        // middle.
        net::post(_stream.get_executor(), [self = this->shared_from_this()] { self->Shut(); });
    }

private:
    // Idle waits for the first byte, Head covers the TLS handshake and the reading of a head, Busy
    // runs from there to the end of the reply, and Closing begins with Close or Shut.
    enum class Phase { Idle, Head, Busy, Closing };

    beast::tcp_stream& Lowest() { return beast::get_lowest_layer(_stream); }

    void AwaitRequest() {
        _phase = Phase::Idle;
        _request.reset();
        _response.reset();
        _parser.emplace();
        _parser->header_limit(static_cast<uint32_t>(_limits.MaxHeaderBytes));
        _parser->body_limit(static_cast<uint64_t>(_limits.MaxBodyBytes));
        _extensionBytes = 0;
        _parser->on_chunk_header(_chunkHeader);
        if (_stopping) return Close();
        if (_buffer.size() > 0) return BeginHead();  // a pipelined request has begun already
        if (_buffer.capacity() > FIRST_READ * 8) _buffer.shrink_to_fit();  // what a large body took, an idle connection need not keep
        // Waiting for a request costs a small buffer; the head deadline starts with its first byte.
        Lowest().expires_after(std::chrono::seconds(_limits.IdleTimeoutSeconds));
        _stream.async_read_some(_buffer.prepare(FIRST_READ), [self = this->shared_from_this()](const beast::error_code& error, size_t size) {
            if (error) return self->Shut();
            self->_buffer.commit(size);
            self->BeginHead();
        });
    }

    void BeginHead() {
        _phase = Phase::Head;
        // One deadline for the whole head: a client that sends it byte by byte gains no time.
        Lowest().expires_at(Clock::now() + std::chrono::seconds(_limits.HeadTimeoutSeconds));
        http::async_read_header(_stream, _buffer, *_parser, [self = this->shared_from_this()](const beast::error_code& error, size_t) {
            if (error) return self->ReadFailed(error);
            self->OnHead();
        });
    }

    void ReadFailed(const beast::error_code& error) {
        if (error == http::error::header_limit || error == http::error::buffer_overflow) return Refuse(431);
        if (error == http::error::body_limit) return Refuse(413);
        // bad_target stands here for its category only: any other error of the HTTP parser means a
        // malformed message and gets 400, while an ended stream or a cut-off message means that
        // the client has left.
        if (error.category() == beast::error_code(http::error::bad_target).category() && error != http::error::end_of_stream &&
            error != http::error::partial_message) {
            return Refuse(400);
        }
        Shut();  // timed out, closed or reset: nobody to answer
    }

    void OnHead() {
        _phase = Phase::Busy;
        _requestStart = Clock::now();
        const auto& head = _parser->get();
        if (std::distance(head.begin(), head.end()) > _limits.MaxHeaderCount) return Refuse(431);
        if (const int status = FramingProblem(head); status != 0) return Refuse(status);
        if (!_parser->is_done()) {
            // The body is held whole until its reply has gone: counted in the budget of all bodies
            // before any of it is read (a chunked one at the largest size a body may have).
            const auto length = _parser->content_length();
            const size_t want = length ? static_cast<size_t>(*length) : _limits.MaxBodyBytes;
            if (!_transport.TakeBodyMemory(want)) return Refuse(503);
            _bodyReserved = want;
        }
        if (_parser->is_done()) return Handle();
        _bodyStart = Clock::now();
        _bodyBytes = 0;
        if (beast::iequals(Trim(head[http::field::expect]), "100-continue")) {
            Lowest().expires_after(WRITE_TIMEOUT);
            net::async_write(_stream, net::buffer(CONTINUE.data(), CONTINUE.size()), [self = this->shared_from_this()](const beast::error_code& error, size_t) {
                if (error) return self->Shut();
                self->ReadBody();
            });
            return;
        }
        ReadBody();
    }

    // The body must keep coming: after a grace of the head timeout, at least --min-body-rate.
    void ReadBody() {
        const auto earned = std::chrono::milliseconds(static_cast<int64_t>(_bodyBytes * 1000 / static_cast<uint64_t>(_limits.MinBodyBytesPerSecond)));
        Lowest().expires_at(_bodyStart + std::chrono::seconds(_limits.HeadTimeoutSeconds) + earned);
        http::async_read_some(_stream, _buffer, *_parser, [self = this->shared_from_this()](const beast::error_code& error, size_t) {
            if (error) return self->ReadFailed(error);
            // Progress is what the body holds: chunk framing and extensions earn no time.
            self->_bodyBytes = self->_parser->get().body().size();
            if (self->_parser->is_done()) return self->Handle();
            self->ReadBody();
        });
    }

    std::unique_ptr<Request> MakeRequest(bool withBody) {
        auto req = std::make_unique<Request>();
        if (_parser && _parser->is_header_done()) {
            auto& message = _parser->get();
            req->method = std::string(message.method_string());
            req->target = std::string(message.target());
            req->version = message.version() == 10 ? "HTTP/1.0" : "HTTP/1.1";
            for (const auto& field : message) req->headers.emplace(std::string(field.name_string()), std::string(field.value()));
            if (withBody) req->body = std::move(message.body());
            // The absolute form ("http://host/path?query", as to a proxy) names the same path.
            std::string_view target = req->target;
            if (beast::iequals(target.substr(0, 7), "http://") || beast::iequals(target.substr(0, 8), "https://")) {
                const size_t authority = target.find("//") + 2;
                const size_t path = target.find_first_of("/?", authority);
                target = path == std::string_view::npos ? std::string_view("/") : target.substr(path);
            }
            const size_t mark = target.find('?');
            const std::string path(target.substr(0, mark));
            req->path = Query::Decode(path.empty() ? std::string_view("/") : std::string_view(path));
        }
        req->remote_addr = _address;
        if (!_transport.Proxies().Empty() && _parser && _parser->is_header_done()) {
            std::vector<std::string_view> forwarded;
            for (const auto& field : _parser->get()) {
                if (beast::iequals(field.name_string(), "X-Forwarded-For")) forwarded.push_back(field.value());
            }
            req->remote_addr = _transport.Proxies().ClientOf(_address, forwarded);
        }
        req->remote_port = _remotePort;
        req->local_addr = _localAddress;
        req->local_port = _localPort;
        return req;
    }

    void Handle() {
        _keepAlive = _parser->get().keep_alive();
        auto req = MakeRequest(true);
        _parser.reset();
        if (_transport.Cors().IsPreflight(*req)) {
            auto res = std::make_unique<Response>();
            _transport.Cors().AnswerPreflight(*req, *res);
            return Respond(std::move(req), std::move(res));
        }
        const Router::Runs runs = KnownMethod(req->method) ? _transport.Routes().Where(*req) : Router::Runs::InMemory;
        if (runs == Router::Runs::InMemory) {
            auto res = Answer(_transport.Routes(), *req);
            return Respond(std::move(req), std::move(res));
        }
        if (runs == Router::Runs::Storage) {
            StorageInlineBudget& budget = _transport.InlineStorage();
            const auto started = Clock::now();
            if (budget.TryTake(started)) {
                std::unique_ptr<Response> res;
                {
                    SessionHost::InlineCall call(_transport);
                    res = Answer(_transport.Routes(), *req);
                }
                budget.Release(started, Clock::now());
                return Respond(std::move(req), std::move(res));
            }
        }
        // The reply comes back to the connection's strand, which alone writes to the socket.
        net::post(_transport.Handlers(), [self = this->shared_from_this(), req = std::move(req),
                                          guard = net::make_work_guard(_stream.get_executor())]() mutable {
            auto res = Answer(self->_transport.Routes(), *req);
            net::post(self->_stream.get_executor(), [self, req = std::move(req), res = std::move(res)]() mutable {
                self->Respond(std::move(req), std::move(res));
            });
        });
    }

    // The whole reply in one buffer: one write, and no walk over a buffer for each header.
    std::string Serialize(const Response& res, bool keepAlive, std::string_view body) const {
        std::string wire;
        wire.reserve(256 + body.size());
        wire.append("HTTP/1.1 ").append(std::to_string(res.status)).append(" ");
        wire.append(http::obsolete_reason(static_cast<http::status>(res.status))).append("\r\n");
        for (const auto& [name, value] : res.headers) {
            // The framing and whether the connection stays are the transport's to say.
            if (beast::iequals(name, "Content-Length") || beast::iequals(name, "Transfer-Encoding") || beast::iequals(name, "Connection") ||
                beast::iequals(name, "Keep-Alive")) {
                continue;
            }
            wire.append(name).append(": ").append(value).append("\r\n");
        }
        if (keepAlive) wire.append("Keep-Alive: ").append(_keepAliveValue).append("\r\n");
        else wire.append("Connection: close\r\n");
        wire.append("Content-Length: ").append(std::to_string(body.size())).append("\r\n\r\n").append(body);
        return wire;
    }

    // A request refused before any handler saw it: its reply, then the connection is closed.
    void Refuse(int status) {
        _phase = Phase::Busy;
        if (_requestStart == Clock::time_point()) _requestStart = Clock::now();
        _keepAlive = false;
        auto req = MakeRequest(false);
        _parser.reset();
        auto res = std::make_unique<Response>();
        ErrorReply(*res, status);
        Respond(std::move(req), std::move(res));
    }

    template <class Message>
    void CopyHeaders(Message& message) {
        // insert keeps repeated names, where set would leave only the last of them.
        for (const auto& [name, value] : _response->headers) message.insert(name, value);
        message.keep_alive(_keepAlive);
        if (_keepAlive) message.set(http::field::keep_alive, _keepAliveValue);
    }

    void Respond(std::unique_ptr<Request> req, std::unique_ptr<Response> res) {
        _request = std::move(req);
        _response = std::move(res);
        if (_stopping || _phase == Phase::Closing) _keepAlive = false;
        if (_phase == Phase::Closing) return;
        _transport.Cors().Decorate(*_request, *_response);  // every reply, refusals included
        const bool head = _request->method == "HEAD";
        const bool streamed = static_cast<bool>(_response->content_provider_);
        const uint64_t size = streamed ? _response->content_length_ : _response->body.size();
        uint64_t first = 0;
        uint64_t length = size;
        if (_response->status == 200 && (_request->method == "GET" || head) && _request->has_header("Range")) {
            const ByteRange range = ByteRange::Parse(_request->get_header_value("Range"), size);
            if (range.What == ByteRange::Kind::Unsatisfiable) {
                ErrorReply(*_response, 416);
                _response->set_header("Content-Range", "bytes */" + std::to_string(size));
                return Respond(std::move(_request), std::move(_response));
            }
            if (range.What == ByteRange::Kind::Part) {
                first = range.First;
                length = range.Length;
                _response->status = 206;
                _response->set_header("Content-Range", "bytes " + std::to_string(first) + "-" + std::to_string(first + length - 1) + "/" +
                                                           std::to_string(size));
            }
        }
        const bool bodyless = _response->status == 304 || _response->status == 204;
        Lowest().expires_after(WRITE_TIMEOUT);
        if (streamed || head || bodyless) {
            // The head alone; a file's bytes follow in chunks.
            _head = std::make_unique<http::response<http::empty_body>>(static_cast<http::status>(_response->status), 11);
            CopyHeaders(*_head);
            if (!bodyless) _head->content_length(length);
            _headWriter = std::make_unique<http::response_serializer<http::empty_body>>(*_head);
            _streamOffset = first;
            _streamLeft = streamed && !head && !bodyless ? length : 0;
            http::async_write_header(_stream, *_headWriter, [self = this->shared_from_this()](const beast::error_code& error, size_t) {
                if (error) return self->Shut();
                self->_headWriter.reset();
                self->NextChunk();
            });
            return;
        }
        const bool whole = first == 0 && length == size;
        const std::string_view body(_response->body);
        _wire = Serialize(*_response, _keepAlive, whole ? body : body.substr(first, length));
        net::async_write(_stream, net::buffer(_wire), [self = this->shared_from_this()](const beast::error_code& error, size_t) {
            if (error) return self->Shut();
            self->_wire = std::string();
            self->Finish();
        });
    }

    void NextChunk() {
        if (_streamLeft == 0) return Finish();
        const size_t want = static_cast<size_t>(std::min<uint64_t>(FILE_CHUNK, _streamLeft));
        _chunk.clear();
        // The length has been announced already, so a provider that fails or gives nothing leaves
        // no way to report an error. The connection is cut, and the client can tell from the
        // missing bytes.
        if (!_response->content_provider_(static_cast<size_t>(_streamOffset), want, _sink) || _chunk.empty()) {
            engine::Log::ErrorText("SERVER " + _request->path + " could not be read to its end");
            return Shut();
        }
        // A provider may write more than it was asked for; the surplus would run past the
        // announced length.
        if (_chunk.size() > want) _chunk.resize(want);
        _streamOffset += _chunk.size();
        _streamLeft -= _chunk.size();
        // Starts anew for each chunk, so a long download may go on as long as every single write
        // gets through in time.
        Lowest().expires_after(WRITE_TIMEOUT);
        net::async_write(_stream, net::buffer(_chunk), [self = this->shared_from_this()](const beast::error_code& error, size_t) {
            if (error) return self->Shut();
            self->NextChunk();
        });
    }

    void Finish() {
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - _requestStart).count();
        _transport.Access().Write(*_request, *_response, ms);
        _request.reset();  // the body goes with it
        ReleaseBody();
        _head.reset();
        _chunk = std::string();
        _requestStart = Clock::time_point();
        if (!_keepAlive || _stopping) return Close();
        AwaitRequest();
    }

    // Closes after the reply: the client may still be sending, and a reset would cost it the reply.
    void Close() {
        if (_phase == Phase::Closing) return;
        _phase = Phase::Closing;
        Lowest().expires_after(LINGER_TIMEOUT);
        if constexpr (TLS) {
            // Waits for the client's side of the TLS shutdown too, within the linger timeout. Its
            // result does not matter, as the socket is closed either way.
            _stream.async_shutdown([self = this->shared_from_this()](const beast::error_code&) { self->Shut(); });
        } else {
            beast::error_code ec;
            // Closes the sending side only: the client sees the end of the reply, while what it
            // still sends is read and dropped.
            Lowest().socket().shutdown(tcp::socket::shutdown_send, ec);
            _lingered = 0;
            Linger();
        }
    }

    void Linger() {
        // What was read is thrown away. The loop ends when the client closes, after more than 64
        // KiB, or at the deadline from Close, which is not renewed here.
        _buffer.clear();
        _stream.async_read_some(_buffer.prepare(FIRST_READ * 4), [self = this->shared_from_this()](const beast::error_code& error, size_t size) {
            self->_lingered += size;
            if (error || self->_lingered > LINGER_BYTES) return self->Shut();
            self->Linger();
        });
    }

    void Shut() {
        _phase = Phase::Closing;
        Lowest().close();
    }

    SessionHost& _transport;
    const Settings& _limits;
    const uint64_t _id;
    std::string _address;  // the client's: the peer, or whom a trusted proxy's PROXY header names
    std::string _counted;  // the address the connection is counted under ("": not counted per address)
    int _remotePort = -1;
    std::string _localAddress;
    int _localPort = -1;
    Stream _stream;
    beast::flat_buffer _buffer;
    const std::string _keepAliveValue;
    std::optional<http::request_parser<http::string_body>> _parser;
    Phase _phase = Phase::Idle;
    bool _stopping = false;
    std::string _wire;
    bool _keepAlive = false;
    Clock::time_point _requestStart;
    Clock::time_point _bodyStart;
    uint64_t _bodyBytes = 0;
    size_t _bodyReserved = 0;  // of the transport's body budget
    uint64_t _extensionBytes = 0;
    std::function<void(uint64_t, std::string_view, beast::error_code&)> _chunkHeader;  // the parser keeps a reference
    size_t _lingered = 0;

    std::unique_ptr<Request> _request;
    std::unique_ptr<Response> _response;
    std::unique_ptr<http::response<http::empty_body>> _head;
    std::unique_ptr<http::response_serializer<http::empty_body>> _headWriter;
    uint64_t _streamOffset = 0;
    uint64_t _streamLeft = 0;
    std::string _chunk;
    DataSink _sink;
};

}  // namespace

std::shared_ptr<HttpSessionBase> MakeHttpSession(SessionHost& transport, uint64_t id, std::string address, std::string counted,
                                                 tcp::socket socket, net::ssl::context* tls) {
    if (tls)
        return std::make_shared<HttpSession<beast::ssl_stream<beast::tcp_stream>>>(transport, id, std::move(address), std::move(counted),
                                                                                   std::move(socket), tls);
    return std::make_shared<HttpSession<beast::tcp_stream>>(transport, id, std::move(address), std::move(counted), std::move(socket), nullptr);
}

}  // namespace tilvo::server
