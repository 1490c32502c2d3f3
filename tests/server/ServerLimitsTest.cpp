// Hostile clients against the real binary on loopback: what one client, or many, may hold of the
// server, and that everyone else is still answered meanwhile.
#include "ServerProcess.h"

#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <map>
#include <memory>
#include <thread>

using namespace tilvo::server::test;
using nlohmann::json;
using namespace std::chrono_literals;

namespace {

// A raw connection from a chosen loopback address (all of 127/8 reaches the server), so one test
// can be several clients.
class RawClient {
public:
    // The source port stays zero, so bind fixes only the address and the kernel picks a free port,
    // which lets many clients share one source. A failed connect is only recorded in _connected
    // for the test to assert on.
    RawClient(int port, const char* source = "127.0.0.1") : _fd(socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in from{};
        from.sin_family = AF_INET;
        inet_pton(AF_INET, source, &from.sin_addr);
        bind(_fd, reinterpret_cast<const sockaddr*>(&from), sizeof from);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(static_cast<uint16_t>(port));
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        _connected = connect(_fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0;
    }
    ~RawClient() { close(_fd); }
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    bool Connected() const { return _connected; }
    // True means the kernel took every byte, not that the server read them. False means the
    // connection no longer accepts data, which tests use as a sign that the server cut it.
    bool Send(const std::string& text) {
        size_t sent = 0;
        while (sent < text.size()) {
            // send may take only part of the text, hence the loop. MSG_NOSIGNAL turns a write to a
            // closed connection into an error return; without it SIGPIPE would end the whole test
            // process.
            const ssize_t n = send(_fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return false;
            sent += static_cast<size_t>(n);
        }
        return true;
    }
    // Everything received until the peer closes or `limit` passes.
    std::string ReadAll(std::chrono::milliseconds limit) {
        // The deadline is fixed once, so a peer that keeps sending small pieces cannot stretch the
        // wait beyond the limit.
        const auto deadline = std::chrono::steady_clock::now() + limit;
        char buffer[4096];
        while (!_closed) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
            if (left <= 0) break;
            pollfd p{_fd, POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(left)) <= 0) break;
            const ssize_t n = recv(_fd, buffer, sizeof buffer, 0);
            // An orderly close (0) and a reset (negative) both count as closed. The flag stays
            // set, so later calls return at once with what was already gathered.
            if (n <= 0) _closed = true;
            else _received.append(buffer, static_cast<size_t>(n));
        }
        return _received;
    }
    // Returns as soon as the peer closes and waits the full limit only while the connection stays
    // open. Bytes that arrive meanwhile are kept for a later ReadAll.
    bool ClosedByPeer(std::chrono::milliseconds limit) {
        ReadAll(limit);
        return _closed;
    }

private:
    int _fd;
    bool _connected = false;
    bool _closed = false;
    std::string _received;
};

// Gives 0 for an empty or unparsable reply, which matches no expected status; "HTTP/1.1 431 ..."
// gives 431.
int StatusOf(const std::string& reply) {
    int status = 0;
    return std::sscanf(reply.c_str(), "HTTP/1.1 %d", &status) == 1 ? status : 0;
}

// The body starts 4 bytes past the first blank line and is returned as received, with no transfer
// decoding.
std::string BodyOf(const std::string& reply) {
    const size_t start = reply.find("\r\n\r\n");
    return start == std::string::npos ? std::string() : reply.substr(start + 4);
}

long ResidentKiB(int pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        // For a line such as "VmRSS:   5120 kB", substr(6) drops the label, and stol skips the
        // blanks and stops at the unit, giving 5120.
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    }
    // Reached when the process is gone or has no such line, so callers check for a positive value
    // before using it as a baseline.
    return -1;
}

class ServerLimits : public ::testing::Test {
protected:
    // The log path given here is the one Log() reads, so each test sees its own server's output.
    std::unique_ptr<ServerProcess> Start(std::vector<std::string> args) {
        args.insert(args.end(), {"--db", "sqlite:" + (_dir.Path() / "tilvo.db").string(), "--access-log", "off"});
        return std::make_unique<ServerProcess>(args, _dir.Path() / "server.log");
    }
    std::string Log() const {
        std::ifstream in(_dir.Path() / "server.log");
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // Servers are locals of the test body, so they are destroyed before this directory, which
    // holds their database and log.
    TempDir _dir;
};

// A head must be whole within its deadline, and a body must keep up a minimum rate after that grace.
TEST_F(ServerLimits, AClientTricklingItsRequestIsCut) {
    // The head drip never sends the blank line that ends a head. The body drip is 9 bytes every
    // half second, about 18 a second against the required 100, and 30 of them make 270 of the
    // declared 100000 bytes.
    auto server = Start({"--head-timeout", "2", "--min-body-rate", "100"});
    struct Case {
        const char* what;
        std::string start;
        std::string drip;  // sent every half second; 30 of them would take 15 s
    };
    const Case cases[] = {
        {"head", "GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\n", "X-Slow: 1\r\n"},
        {"body", "POST /event HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 100000\r\n\r\n", "{\"a\":1}  "},
    };
    for (const auto& c : cases) {
        RawClient slow(server->Port());
        ASSERT_TRUE(slow.Send(c.start)) << c.what;
        bool cut = false;
        // The 500 ms wait for a close also paces the drip.
        for (int i = 0; i < 30 && !cut; ++i) cut = !slow.Send(c.drip) || slow.ClosedByPeer(500ms);
        EXPECT_TRUE(cut) << "the server kept reading a trickled " << c.what << " for 15 s";
    }
    EXPECT_EQ(server->Get("/health")["message"], "ok");
}

// Idle connections beyond a client's allowance are closed at once, the allowed ones once they idle
// past the timeout; handlers are never theirs, so another client is answered all along.
TEST_F(ServerLimits, AnIdleFloodFromOneAddressLeavesOtherClientsServed) {
    auto server = Start({"--max-connections-per-address", "20", "--idle-timeout", "4", "--threads", "2"});
    std::vector<std::unique_ptr<RawClient>> flood;
    for (int i = 0; i < 60; ++i) {
        flood.push_back(std::make_unique<RawClient>(server->Port(), "127.0.0.2"));
        // Connections over the limit still connect; their refusal shows only as a close
        // afterwards.
        ASSERT_TRUE(flood.back()->Connected());
    }
    // With only two threads, idle connections that occupied handlers would leave none for these
    // requests.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(server->Get("/health")["message"], "ok") << "while the flood waits, request " << i;
    int refused = 0;
    // The wait must stay short: the 20 allowed connections cost about 200 ms in all, well inside
    // the 4 s idle timeout, so none of them is counted as refused.
    for (auto& client : flood) refused += client->ClosedByPeer(10ms) ? 1 : 0;
    EXPECT_EQ(refused, 40) << "connections over the per-address limit";
    int closed = 0;
    // The 40 already closed return at once and are counted again, so the total is 60.
    for (auto& client : flood) closed += client->ClosedByPeer(8s) ? 1 : 0;
    EXPECT_EQ(closed, 60) << "idle connections past the idle timeout";
}

// What arrives is bounded before it is held: heads by count and size, bodies by size in any
// framing, and an encoded body is never inflated.
TEST_F(ServerLimits, MalformedOversizedOrEncodedRequestsAreRefusedBeforeTheHandler) {
    auto server = Start({"--max-body", "65536", "--max-headers", "32", "--max-header-bytes", "8192"});
    std::string manyHeaders = "GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    // With Host this makes 41 headers, over the limit of 32 but far below 8192 bytes, so only the
    // count can trip.
    for (int i = 0; i < 40; ++i) manyHeaders += "X-" + std::to_string(i) + ": 1\r\n";
    const std::string event = R"({"Time":1,"Name":"app_start","User":"u","Data":""})";
    // The explicit length keeps the NUL bytes; without it the string would end after three
    // characters.
    const std::string gzip = std::string("\x1f\x8b\x08\x00\x00\x00\x00\x00", 8) + std::string(64, 'z');
    struct Case {
        const char* what;
        std::string request;
        int status;
        const char* code;
    };
    // HTTP-level refusals carry their own status, while an oversized body is answered with 200 and
    // a code in the JSON. The 70000-byte case sends no body at all, so the declared length alone
    // must trigger the refusal.
    const Case cases[] = {
        {"too many headers", manyHeaders + "\r\n", 431, "HTTP-E431"},
        {"one header too large", "GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Big: " + std::string(9000, 'a') + "\r\n\r\n", 431, "HTTP-E431"},
        {"gzip body", "POST /event HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\nContent-Encoding: gzip\r\nContent-Length: " +
                          std::to_string(gzip.size()) + "\r\n\r\n" + gzip,
         415, "HTTP-E415"},
        {"a NUL in the path", "GET /downloads/images/pixel.png%00.txt HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n", 400, "HTTP-E400"},
        {"declared length over the limit", "POST /event HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 70000\r\n\r\n", 200, "REQ-ETOOLARGE"},
        {"identity encoding is the body as sent", "POST /event HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Encoding: identity\r\nContent-Length: " +
                                                      std::to_string(event.size()) + "\r\nConnection: close\r\n\r\n" + event,
         200, ""},
    };
    for (const auto& c : cases) {
        RawClient client(server->Port());
        ASSERT_TRUE(client.Send(c.request)) << c.what;
        const std::string reply = client.ReadAll(10s);
        EXPECT_EQ(StatusOf(reply), c.status) << c.what << ": " << reply;
        // The "?" default makes an object without a code field fail, even where the expected code
        // is empty.
        EXPECT_EQ(json::parse(BodyOf(reply), nullptr, false).value("code", "?"), c.code) << c.what << ": " << reply;
    }
}

TEST_F(ServerLimits, AChunkedBodyOverTheLimitIsRefusedWithoutGrowingTheServer) {
    auto server = Start({"--max-body", "65536"});
    const long before = ResidentKiB(server->Pid());
    ASSERT_GT(before, 0);
    RawClient client(server->Port());
    ASSERT_TRUE(client.Send("POST /event HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n"));
    // 64 MiB offered in 1 MiB chunks; the server stops reading after the first.
    const std::string chunk = "100000\r\n" + std::string(1 << 20, 'a') + "\r\n";
    // Chunk sizes are hexadecimal: 100000 is 1048576, the same as 1 << 20.
    int sent = 0;
    while (sent < 64 && client.Send(chunk)) ++sent;
    const std::string reply = client.ReadAll(10s);
    // Socket buffers can absorb chunks the server never reads, so the exact count is not fixed.
    EXPECT_LT(sent, 64) << "the server read the whole body";
    // Closing with unread data can reset the connection and lose the reply, so an empty one is
    // accepted.
    if (!reply.empty()) {
        EXPECT_EQ(json::parse(BodyOf(reply), nullptr, false).value("code", "?"), "REQ-ETOOLARGE") << reply;
    }
    // Holding the whole body would add about 64 MiB, four times this allowance.
    EXPECT_LT(ResidentKiB(server->Pid()) - before, 16 * 1024) << "KiB grown";
    EXPECT_EQ(server->Get("/health")["message"], "ok");
}

TEST_F(ServerLimits, DownloadsAreStreamedWithOneRangeAtMost) {
    const auto content = _dir.Path() / "content";
    std::filesystem::copy(ContentDir(), content, std::filesystem::copy_options::recursive);
    std::string bytes(1 << 20, '\0');  // several chunks of the transport's
    // Varied bytes make a slice taken from the wrong offset show up in the comparison.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 7919) >> 3);
    std::ofstream(content / "images" / "big.png", std::ios::binary) << bytes;
    auto server = Start({"--content", content.string()});

    std::string manyRanges = "bytes=0-0";
    // The last range ends at 1000023, inside the file, so all 1000 are satisfiable and only their
    // number sets this case apart.
    for (int i = 1; i < 1000; ++i) manyRanges += "," + std::to_string(i * 1000) + "-" + std::to_string(i * 1000 + 1023);
    struct Case {
        const char* range;
        int status;
        size_t first;
        size_t length;
        const char* contentRange;
    };
    // An open range runs to the last byte (1048576 - 1048000 = 576), a suffix counts back from the
    // end, and an end past the file is clamped to it.
    const Case cases[] = {
        {"", 200, 0, bytes.size(), ""},
        {"bytes=100-199", 206, 100, 100, "bytes 100-199/1048576"},
        {"bytes=1048000-", 206, 1048000, 576, "bytes 1048000-1048575/1048576"},
        {"bytes=-10", 206, bytes.size() - 10, 10, "bytes 1048566-1048575/1048576"},
        {"bytes=0-99999999", 206, 0, bytes.size(), "bytes 0-1048575/1048576"},
        {manyRanges.c_str(), 200, 0, bytes.size(), ""},  // several ranges: the whole file
        {"bytes=2000000-", 416, 0, 0, "bytes */1048576"},
    };
    for (const auto& c : cases) {
        httplib::Client client("127.0.0.1", server->Port());
        httplib::Headers headers;
        if (*c.range) headers.emplace("Range", c.range);
        const auto res = client.Get("/downloads/images/big.png", headers);
        ASSERT_TRUE(res) << c.range;
        EXPECT_EQ(res->status, c.status) << c.range;
        EXPECT_EQ(res->get_header_value("Content-Range"), c.contentRange) << c.range;
        if (c.status == 416) continue;
        EXPECT_EQ(res->body.size(), c.length) << c.range;
        // Comparing inside EXPECT_TRUE keeps a mismatch from printing a megabyte of binary.
        EXPECT_TRUE(res->body == bytes.substr(c.first, c.length)) << c.range;
    }
    const auto small = httplib::Client("127.0.0.1", server->Port()).Get("/downloads/images/pixel.png");
    ASSERT_TRUE(small);
    EXPECT_EQ(small->status, 200);
    EXPECT_EQ(small->get_header_value("Cache-Control"), "public, max-age=3600");
}

// A client trickling its head does not hold the stop: nothing of a request is in flight yet. A body
// still arriving is in flight, and has the stop grace to finish.
TEST_F(ServerLimits, SigtermFinishesWhileAClientTricklesHeaders) {
    // Both limits far exceed the 20 s wait below, so a timely exit cannot come from either of them
    // expiring.
    auto server = Start({"--head-timeout", "120", "--stop-grace", "60"});
    std::atomic<bool> done{false};
    std::thread slow([&] {
        RawClient client(server->Port());
        client.Send("GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\n");
        // The cap of 300 rounds is about 30 s, longer than the wait for exit, so the client is
        // still trickling if the server hangs.
        for (int i = 0; i < 300 && !done && client.Send("X-Slow: 1\r\n"); ++i) std::this_thread::sleep_for(100ms);
    });
    std::this_thread::sleep_for(500ms);
    ASSERT_EQ(kill(server->Pid(), SIGTERM), 0);
    EXPECT_EQ(server->WaitForExit(20s), 0) << "the server waited for the slow client";
    // Must come before join, or the thread could go on until its sends fail or its rounds run out.
    done = true;
    slow.join();
    EXPECT_NE(Log().find("SERVER stopped; storage closed"), std::string::npos) << Log();
}

TEST_F(ServerLimits, SigtermCutsARequestStillArrivingAfterTheStopGrace) {
    // The generous head timeout and the rate of 1 byte a second leave the 1 s stop grace as the
    // limit that acts.
    auto server = Start({"--head-timeout", "120", "--min-body-rate", "1", "--stop-grace", "1"});
    RawClient slow(server->Port());
    // The head is complete and 1 of 1000 body bytes is sent, so the request counts as in flight.
    ASSERT_TRUE(slow.Send("POST /event HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 1000\r\n\r\n{"));
    // Gives the server time to read the head before the signal.
    std::this_thread::sleep_for(300ms);
    ASSERT_EQ(kill(server->Pid(), SIGTERM), 0);
    EXPECT_EQ(server->WaitForExit(20s), 0) << "the server waited for the body beyond its grace";
    EXPECT_TRUE(slow.ClosedByPeer(1s));
    EXPECT_NE(Log().find("SERVER stop grace over, closing connections still busy: 1"), std::string::npos) << Log();
}

// Behind trusted proxies the client is the one they name: the right-most hop of X-Forwarded-For
// that is not a proxy, or a PROXY protocol header's source. Anyone else's header names nobody.
TEST_F(ServerLimits, TheClientAddressIsTheOneTrustedProxiesNameAndNobodyElses) {
    const auto accessLog = _dir.Path() / "access.log";
    auto server = std::make_unique<ServerProcess>(
        std::vector<std::string>{"--db", "sqlite:" + (_dir.Path() / "tilvo.db").string(), "--access-log", accessLog.string(), "--trusted-proxy",
                                 "127.0.0.5, 127.0.9.0/24", "--signup-rate", "1"},
        _dir.Path() / "server.log");
    const std::string v2Header = [] {
        std::string h("\r\n\r\n\0\r\nQUIT\n", 12);
        h += std::string("\x21\x11\x00\x0c", 4);               // version 2 PROXY, TCP over IPv4, 12 bytes
        h += std::string("\xc6\x33\x64\x2a\x7f\x00\x00\x01", 8);  // 198.51.100.42 to 127.0.0.1
        h += std::string("\x30\x39\x1f\x90", 4);                // ports
        return h;
    }();
    struct Case {
        const char* peer;
        std::string before;     // sent before the request: a PROXY header
        std::string forwarded;  // X-Forwarded-For lines, "\r\n" between
        const char* client;     // the address the request counts under
    };
    const Case cases[] = {
        {"127.0.0.2", "", "203.0.113.7", "127.0.0.2"},                                      // not a proxy: ignored
        {"127.0.0.5", "", "203.0.113.7", "203.0.113.7"},
        {"127.0.9.7", "", "203.0.113.8", "203.0.113.8"},                                    // inside the range
        {"127.0.0.5", "", "198.51.100.1, 127.0.9.3", "198.51.100.1"},                       // a proxy behind a proxy
        {"127.0.0.5", "", "10.9.9.9, 198.51.100.2", "198.51.100.2"},                        // what the client wrote itself is passed
        {"127.0.0.5", "", "198.51.100.3\r\nX-Forwarded-For: 198.51.100.4", "198.51.100.4"},  // lines in order
        {"127.0.0.5", "", "[2001:db8::1]:443", "2001:db8::1"},
        {"127.0.0.5", "", "not-an-address", "127.0.0.5"},
        {"127.0.0.5", "PROXY TCP4 192.0.2.10 127.0.0.1 5555 8787\r\n", "", "192.0.2.10"},
        {"127.0.0.5", "PROXY TCP4 192.0.2.11 127.0.0.1 5555 8787\r\n", "203.0.113.9", "192.0.2.11"},  // the client's own header
        {"127.0.0.5", v2Header, "", "198.51.100.42"},
        {"127.0.0.5", "PROXY UNKNOWN\r\n", "203.0.113.10", "203.0.113.10"},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        RawClient client(server->Port(), c.peer);
        std::string request = c.before + "GET /config?case=" + std::to_string(i) + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
        if (!c.forwarded.empty()) request += "X-Forwarded-For: " + c.forwarded + "\r\n";
        ASSERT_TRUE(client.Send(request + "\r\n")) << i;
        EXPECT_EQ(StatusOf(client.ReadAll(5s)), 200) << i;
    }
    // A PROXY header from anyone but a proxy is not a request.
    {
        RawClient client(server->Port(), "127.0.0.2");
        ASSERT_TRUE(client.Send("PROXY TCP4 192.0.2.99 127.0.0.1 5555 8787\r\nGET /config HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
        EXPECT_EQ(StatusOf(client.ReadAll(5s)), 400);
    }
    // The rates count the client too: one sign-up a minute each.
    auto signup = [&](const char* peer, const std::string& forwarded, const std::string& id) {
        RawClient client(server->Port(), peer);
        const std::string body = json{{"localId", id}, {"environment", ""}}.dump();
        client.Send("POST /signup HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nX-Forwarded-For: " + forwarded +
                    "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
        return json::parse(BodyOf(client.ReadAll(10s)), nullptr, false).value("code", "?");
    };
    EXPECT_EQ(signup("127.0.0.5", "203.0.113.20", "fwd-1"), "");
    EXPECT_EQ(signup("127.0.0.5", "203.0.113.21", "fwd-2"), "") << "another player behind the same proxy";
    EXPECT_EQ(signup("127.0.0.5", "203.0.113.20", "fwd-3"), "RATE-ELIMIT");
    EXPECT_EQ(signup("127.0.0.3", "203.0.113.22", "fwd-4"), "");
    EXPECT_EQ(signup("127.0.0.3", "203.0.113.23", "fwd-5"), "RATE-ELIMIT") << "a header from a client is not believed";

    std::map<std::string, std::string> remoteByCase;
    std::ifstream log(accessLog);
    for (std::string line; std::getline(log, line);) {
        const json entry = json::parse(line, nullptr, false);
        if (entry.is_object() && entry.value("query", "").rfind("case=", 0) == 0) remoteByCase[entry.value("query", "")] = entry.value("remote", "");
    }
    for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(remoteByCase["case=" + std::to_string(i)], cases[i].client) << "case " << i;
}

// An address holds exactly its allowance of connections at once and gets a place back as one of
// them closes; another address's allowance is its own.
TEST_F(ServerLimits, AnAddressHoldsExactlyItsConnectionAllowanceAndGetsAPlaceBackAsOneCloses) {
    auto server = Start({"--max-connections-per-address", "3", "--idle-timeout", "30"});
    const std::string request = "GET /config HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    const auto answered = [&](RawClient& client) { return client.Send(request) && StatusOf(client.ReadAll(300ms)) == 200; };
    const auto refused = [&](const char* peer) {
        RawClient client(server->Port(), peer);
        client.Send(request);
        return StatusOf(client.ReadAll(5s)) == 503;
    };
    std::vector<std::unique_ptr<RawClient>> held, others;
    for (int i = 0; i < 3; ++i) {
        held.push_back(std::make_unique<RawClient>(server->Port(), "127.0.0.2"));
        EXPECT_TRUE(answered(*held.back())) << "connection " << i + 1 << " of the allowance";
    }
    EXPECT_TRUE(refused("127.0.0.2")) << "one over the allowance";
    for (int i = 0; i < 3; ++i) {
        others.push_back(std::make_unique<RawClient>(server->Port(), "127.0.0.3"));
        EXPECT_TRUE(answered(*others.back())) << "another address, connection " << i + 1;
    }
    held.pop_back();  // its place is free once the server has seen it close
    bool back = false;
    for (int attempt = 0; attempt < 50 && !back; ++attempt) {
        auto again = std::make_unique<RawClient>(server->Port(), "127.0.0.2");
        back = answered(*again);
        if (back) held.push_back(std::move(again));
    }
    EXPECT_TRUE(back) << "the closed connection's place is given back";
    EXPECT_TRUE(refused("127.0.0.2")) << "that place only";
}

// A connection over a limit is told so with 503 and Retry-After instead of a silent close; a
// proxy's connections are not one client's, and a PROXY header's client has the client's limit.
TEST_F(ServerLimits, AConnectionOverALimitIsAnsweredBusyAndAProxyIsNotOneClient) {
    auto server = Start({"--max-connections-per-address", "2", "--trusted-proxy", "127.0.0.5"});
    const std::string request = "GET /config HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    auto held = [&](const char* peer, const std::string& before) {
        auto client = std::make_unique<RawClient>(server->Port(), peer);
        client->Send(before);
        return client;
    };
    std::vector<std::unique_ptr<RawClient>> open;
    for (int i = 0; i < 2; ++i) open.push_back(held("127.0.0.2", ""));
    for (int i = 0; i < 6; ++i) open.push_back(held("127.0.0.5", ""));  // the proxy: more than one client's allowance
    for (int i = 0; i < 2; ++i) open.push_back(held("127.0.0.5", "PROXY TCP4 192.0.2.30 127.0.0.1 5555 8787\r\n"));
    for (auto& client : open) {
        ASSERT_TRUE(client->Send(request));
        EXPECT_EQ(StatusOf(client->ReadAll(300ms)), 200);
    }
    const std::pair<const char*, std::string> over[] = {{"127.0.0.2", ""}, {"127.0.0.5", "PROXY TCP4 192.0.2.30 127.0.0.1 5555 8787\r\n"}};
    for (const auto& [peer, before] : over) {
        RawClient client(server->Port(), peer);
        client.Send(before + request);
        const std::string reply = client.ReadAll(5s);
        EXPECT_EQ(StatusOf(reply), 503) << peer << ": " << reply;
        EXPECT_NE(reply.find("Retry-After: 2\r\n"), std::string::npos) << reply;
        EXPECT_EQ(json::parse(BodyOf(reply), nullptr, false).value("code", "?"), "SERVER-EBUSY") << reply;
        EXPECT_TRUE(client.ClosedByPeer(2s));
    }
}

// A request whose end cannot be known is refused and its connection closed, so nothing after it
// is read as a request of its own; the head must say where it goes.
TEST_F(ServerLimits, FramingTheServerCannotReadExactlyIsRefusedAndEndsTheConnection) {
    auto server = Start({});
    const std::string smuggled = "GET /config?smuggled=1 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    const std::string event = R"({"Time":1,"Name":"app_start","User":"u","Data":""})";
    const std::string post = "POST /event HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n";
    struct Case {
        const char* what;
        std::string request;
        int status;
    };
    const Case cases[] = {
        {"chunked, then gzip", post + "Transfer-Encoding: chunked, gzip\r\n\r\n" + smuggled, 400},
        {"gzip alone", post + "Transfer-Encoding: gzip\r\n\r\n" + smuggled, 400},
        {"identity", post + "Transfer-Encoding: identity\r\n\r\n" + smuggled, 400},
        {"xchunked with a length", post + "Transfer-Encoding: xchunked\r\nContent-Length: 0\r\n\r\n" + smuggled, 400},
        {"chunked on two lines", post + "Transfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n" + smuggled, 400},
        {"a second Content-Encoding line", post + "Content-Encoding: identity\r\nContent-Encoding: gzip\r\nContent-Length: 2\r\n\r\n{}" + smuggled, 415},
        {"HTTP/1.1 without Host", "GET /config HTTP/1.1\r\n\r\n" + smuggled, 400},
        {"two Host lines", "GET /config HTTP/1.1\r\nHost: a\r\nHost: b\r\n\r\n" + smuggled, 400},
    };
    for (const auto& c : cases) {
        RawClient client(server->Port());
        ASSERT_TRUE(client.Send(c.request)) << c.what;
        const std::string reply = client.ReadAll(5s);
        EXPECT_EQ(StatusOf(reply), c.status) << c.what << ": " << reply;
        EXPECT_EQ(reply.find("HTTP/1.1", 1), std::string::npos) << c.what << ": what followed was answered as a request: " << reply;
        EXPECT_TRUE(client.ClosedByPeer(2s)) << c.what;
    }
    const std::pair<const char*, std::string> served[] = {
        {"HTTP/1.0 without Host", "GET /config HTTP/1.0\r\n\r\n"},
        {"the absolute form", "GET http://127.0.0.1/config?x=1 HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n"},
        {"chunked", post + "Transfer-Encoding: Chunked\r\nConnection: close\r\n\r\n" + [&] {
             char size[16];
             std::snprintf(size, sizeof size, "%zx", event.size());
             return std::string(size) + "\r\n" + event + "\r\n0\r\n\r\n";
         }()},
    };
    for (const auto& [what, request] : served) {
        RawClient client(server->Port());
        ASSERT_TRUE(client.Send(request)) << what;
        const std::string reply = client.ReadAll(5s);
        EXPECT_EQ(StatusOf(reply), 200) << what << ": " << reply;
        EXPECT_EQ(json::parse(BodyOf(reply), nullptr, false).value("error", -1), 0) << what << ": " << reply;
    }
}

// Many clients each holding a large body half sent: the bodies held at once stay within their
// budget (the rest are told 503 before any of their body is read), and the memory they took is
// handed back once they are gone.
TEST_F(ServerLimits, BodiesHeldAtOnceStayWithinTheirBudgetAndTheirMemoryIsReturned) {
    auto server = Start({"--max-body-memory", std::to_string(24 << 20), "--max-connections-per-address", "100"});
    ASSERT_EQ(server->Get("/health")["error"], 0);
    const long before = ResidentKiB(server->Pid());
    constexpr size_t BODY = 250 * 1024;
    const std::string head = "POST /event HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(BODY) + "\r\n\r\n";
    const std::string part(BODY - 1024, ' ');  // all but the last KiB
    std::vector<std::unique_ptr<RawClient>> flood;
    for (int i = 0; i < 200; ++i) {
        const std::string source = "127.0.3." + std::to_string(1 + i / 50);
        flood.push_back(std::make_unique<RawClient>(server->Port(), source.c_str()));
        ASSERT_TRUE(flood.back()->Connected());
        flood.back()->Send(head);
        flood.back()->Send(part);  // a refused client may find the connection closed meanwhile
    }
    std::this_thread::sleep_for(500ms);
    const long held = ResidentKiB(server->Pid());
    int busy = 0;
    for (auto& client : flood) {
        const std::string reply = client->ReadAll(20ms);
        if (StatusOf(reply) == 503) {
            ++busy;
            EXPECT_NE(reply.find("Retry-After: 2\r\n"), std::string::npos) << reply;
        }
    }
    EXPECT_GE(busy, 80) << "bodies beyond 24 MiB were taken";
    EXPECT_LT(held - before, 48 * 1024) << "KiB grown while 200 clients each held 249 KiB of a body";
    EXPECT_EQ(server->Get("/config")["error"], 0) << "a request without a body is served meanwhile";
    flood.clear();
    std::this_thread::sleep_for(500ms);
    EXPECT_LT(ResidentKiB(server->Pid()) - before, 16 * 1024) << "KiB still held after the flood";
    EXPECT_EQ(server->PostJson("/event", {{"Time", 1}, {"Name", "app_start"}, {"User", "u"}, {"Data", ""}})["error"], 0) << "the budget is free again";
}

// Chunk extensions are held while read, like the body: they count toward --max-body, and trickled
// they earn no time against the minimum body rate.
TEST_F(ServerLimits, ChunkExtensionsCountTowardTheBodyLimitButNotTowardItsRate) {
    auto server = Start({"--max-body", "65536", "--head-timeout", "1", "--min-body-rate", "100"});
    const std::string head = "POST /event HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n";
    {
        RawClient client(server->Port());
        ASSERT_TRUE(client.Send(head));
        const std::string chunk = "1;note=" + std::string(8000, 'x') + "\r\n \r\n";  // one byte of body, 8 KB of extension
        for (int i = 0; i < 12 && client.Send(chunk); ++i) {
        }
        const std::string reply = client.ReadAll(5s);
        const json body = json::parse(BodyOf(reply), nullptr, false);
        EXPECT_EQ(body.is_object() ? body.value("code", "?") : "(no JSON)", "REQ-ETOOLARGE") << reply.substr(0, 300);
    }
    RawClient slow(server->Port());
    ASSERT_TRUE(slow.Send(head));
    bool cut = false;
    // 400 bytes a second, four times the minimum rate, for 6 s: but 5 of them a second are body.
    const std::string chunk = "1;note=" + std::string(70, 'x') + "\r\n \r\n";
    for (int i = 0; i < 30 && !cut; ++i) cut = !slow.Send(chunk) || slow.ClosedByPeer(200ms);
    EXPECT_TRUE(cut) << "a body that was nearly all extension kept the connection";
}

}  // namespace
