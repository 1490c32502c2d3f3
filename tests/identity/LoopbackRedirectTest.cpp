// The browser sign-in's listener against local processes that are no browser: one that takes a
// connection and sends nothing, one that trickles a header line now and then, one that tries to
// bind the same port beside the game, one that sends far more than a request.
#include "identity/LoopbackRedirect.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>

using namespace tilvo;

namespace {

int Port(const LoopbackRedirect& redirect) {
    const std::string uri = redirect.RedirectUri();  // "http://127.0.0.1:<port>/"
    return std::stoi(uri.substr(uri.rfind(':') + 1));
}

int Connect(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    EXPECT_EQ(::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    return fd;
}

// Whether the other end closed `fd`, waiting at most `limit` for it.
bool ClosedByPeer(int fd, std::chrono::milliseconds limit) {
    pollfd watched{fd, POLLIN, 0};
    if (::poll(&watched, 1, static_cast<int>(limit.count())) <= 0) return false;
    char byte;
    return ::recv(fd, &byte, 1, MSG_DONTWAIT) <= 0;
}

std::string Get(int port, const std::string& target) {
    httplib::Client browser("127.0.0.1", port);
    const auto page = browser.Get(target);
    return page ? std::to_string(page->status) + " " + page->body : "(no page)";
}

}  // namespace

TEST(LoopbackRedirect, StopClosesAnIdleAndATricklingConnectionWithoutWaitingForThem) {
    LoopbackRedirect redirect;
    ASSERT_TRUE(redirect.Start());
    const int port = Port(redirect);
    const int idle = Connect(port);  // a browser's preconnect: opened, never used
    const int trickler = Connect(port);
    std::atomic<bool> done{false};
    std::thread trickle([&] {
        std::string line = "GET /?code=x HTTP/1.1\r\n";
        while (!done && ::send(trickler, line.data(), line.size(), MSG_NOSIGNAL) > 0) {
            line = "X-Slow: 1\r\n";  // a header now and then: never the blank line that ends the request
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));

    // Stop runs on the game's main thread; the limit only keeps a broken listener from hanging the test.
    auto stopped = std::async(std::launch::async, [&] { redirect.Stop(); });
    const bool returned = stopped.wait_for(std::chrono::seconds(4)) == std::future_status::ready;
    EXPECT_TRUE(returned) << "Stop waited for the connections";
    EXPECT_TRUE(ClosedByPeer(idle, std::chrono::milliseconds(100)));
    EXPECT_TRUE(ClosedByPeer(trickler, std::chrono::milliseconds(100)));
    EXPECT_FALSE(redirect.Take()) << "the trickled request never counted as an answer";
    done = true;
    ::shutdown(trickler, SHUT_RDWR);  // also lets a listener that waits on it go
    trickle.join();
    ::close(idle);
    ::close(trickler);
}

TEST(LoopbackRedirect, NoOtherSocketCanBindThePortBesideTheGame) {
    LoopbackRedirect redirect;
    ASSERT_TRUE(redirect.Start());
    const int racer = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int yes = 1;
    ::setsockopt(racer, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    ::setsockopt(racer, SOL_SOCKET, SO_REUSEPORT, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(Port(redirect)));
    EXPECT_NE(::bind(racer, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << "another process could take the answer";
    EXPECT_EQ(errno, EADDRINUSE);
    ::close(racer);
}

TEST(LoopbackRedirect, TheFirstRequestToTheRootIsTheAnswerAndNothingElseIs) {
    LoopbackRedirect redirect;
    ASSERT_TRUE(redirect.Start());
    const int port = Port(redirect);

    // Far more than a request line and headers: closed without a reply.
    const int flood = Connect(port);
    const std::string junk(LoopbackRedirect::MAX_REQUEST_BYTES + 4096, 'a');
    ::send(flood, junk.data(), junk.size(), MSG_NOSIGNAL);
    EXPECT_TRUE(ClosedByPeer(flood, std::chrono::seconds(2)));
    ::close(flood);
    EXPECT_EQ(Get(port, "/favicon.ico"), "404 ");
    EXPECT_FALSE(redirect.Take());

    const std::string done = Get(port, "/?code=c%2F1%20x&state=s%20t&state=second&error_description=a%zz");
    EXPECT_NE(done.find("You can close this window and go back to Tilvo."), std::string::npos) << done;
    const auto answer = redirect.Take();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->at("code"), "c/1 x");
    EXPECT_EQ(answer->at("state"), "s t");  // the first of a repeated key
    EXPECT_EQ(answer->at("error_description"), "a%zz");
    const std::string late = Get(port, "/?code=other");
    EXPECT_NE(late.find("This sign-in has already ended."), std::string::npos) << late;
    EXPECT_FALSE(redirect.Take());
}
