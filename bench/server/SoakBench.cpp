// A soak against a running tilvo-server: slow clients trickling their heads and idle connections
// held open (each reconnecting as soon as the server closes it), spread over many loopback
// addresses as a crowd would be, while a probe on its own address times /health on fresh
// connections and the server's resident memory is sampled. Prints one JSON object.
//
//   tilvo-bench-soak PORT SERVER_PID [SLOW_CLIENTS IDLE_CONNECTIONS SECONDS]
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int PER_ADDRESS = 50;  // under the server's default per-address limit
constexpr auto SLOW_LINE_EVERY = std::chrono::seconds(4);

// One simulated client for the whole run. A reconnect replaces Fd and resets Connected and
// NextLine, while Slow and Source stay, so the client returns from the same address. Fd is -1
// while there is no socket.
struct Slot {
    int Fd = -1;
    bool Slow = false;
    bool Connected = false;
    uint32_t Source = 0;  // host order
    Clock::time_point NextLine;
};

// Starts a non-blocking connect and returns before the handshake is done. Success or failure
// arrives later through epoll, so the result of connect is not examined here; -1 means that no
// socket could be created.
int Connect(uint32_t source, int port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    if (fd < 0) return -1;
    sockaddr_in from{};
    from.sin_family = AF_INET;
    // The source port stays zero, so the kernel picks a free one.
    from.sin_addr.s_addr = htonl(source);
    bind(fd, reinterpret_cast<const sockaddr*>(&from), sizeof from);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    return fd;
}

long ResidentKiB(int pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        // The number starts after the six characters of "VmRSS:". stol skips the padding and stops
        // at the unit, so "VmRSS:   2048 kB" gives 2048.
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    }
    return -1;
}

// One /health on a fresh connection; milliseconds, or a negative number when it failed.
double Probe(int port) {
    // The clock starts before the socket exists, so the result covers connecting, sending and
    // reading until the server closes.
    const auto start = Clock::now();
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    // Five seconds for each blocking call, not for the whole probe. On Linux the send timeout also
    // bounds connect.
    timeval limit{5, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool ok = connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0;
    const std::string request = "GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    ok = ok && send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size());
    std::string reply;
    char buffer[2048];
    // "Connection: close" lets the end of the stream mark the end of the reply, so no length has
    // to be parsed. An error or timeout ends the loop too, and the status line then decides the
    // outcome.
    while (ok) {
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        reply.append(buffer, static_cast<size_t>(n));
    }
    close(fd);
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    return ok && reply.rfind("HTTP/1.1 200", 0) == 0 ? ms : -ms;
}

double Percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    // The index is p times the count, rounded down and capped at the last element. Ten values at
    // 0.50 give index 5, the sixth smallest; with 100 samples or fewer, p99 is simply the maximum.
    const size_t at = std::min(values.size() - 1, static_cast<size_t>(p * static_cast<double>(values.size())));
    return values[at];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s PORT SERVER_PID [SLOW_CLIENTS IDLE_CONNECTIONS SECONDS]\n", argv[0]);
        return 2;
    }
    const int port = std::atoi(argv[1]);
    const int pid = std::atoi(argv[2]);
    const int slowCount = argc > 3 ? std::atoi(argv[3]) : 500;
    const int idleCount = argc > 4 ? std::atoi(argv[4]) : 5000;
    const int seconds = argc > 5 ? std::atoi(argv[5]) : 20;

    // The default run needs 5500 sockets, more than a common soft limit of 1024, so the soft limit
    // is raised to the hard one.
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);

    // Idle connections from 127.1.x.y, slow clients from 127.2.x.y; the probe from 127.0.0.1.
    std::vector<Slot> slots(static_cast<size_t>(slowCount + idleCount));
    for (size_t i = 0; i < slots.size(); ++i) {
        const bool slow = static_cast<int>(i) < slowCount;
        // Each kind counts from zero and moves to a new address after PER_ADDRESS clients. With
        // 500 slow clients, slot 499 gets index 9 and last byte 10, while slot 500, the first idle
        // one, gets index 0 and last byte 1. The last byte stays within 1 to 250.
        const uint32_t index = static_cast<uint32_t>(slow ? i : i - static_cast<size_t>(slowCount)) / PER_ADDRESS;
        slots[i].Slow = slow;
        slots[i].Source = (127u << 24) | ((slow ? 2u : 1u) << 16) | ((index / 250) << 8) | (index % 250 + 1);
    }
    const int poller = epoll_create1(0);
    // Registers the slot's index rather than its descriptor, so an event finds its slot even after
    // the socket was replaced. EPOLLOUT is requested to learn when the handshake completes.
    auto open = [&](size_t i, Clock::time_point now) {
        Slot& slot = slots[i];
        slot.Fd = Connect(slot.Source, port);
        slot.Connected = false;
        // Slow clients start their lines spread over the interval, as a crowd would.
        slot.NextLine = now + std::chrono::duration_cast<Clock::duration>(SLOW_LINE_EVERY * (static_cast<double>(i % 97) / 97.0));
        if (slot.Fd < 0) return;
        epoll_event event{};
        event.events = EPOLLIN | EPOLLOUT | EPOLLRDHUP;
        event.data.u64 = i;
        epoll_ctl(poller, EPOLL_CTL_ADD, slot.Fd, &event);
    };
    auto reopen = [&](size_t i, Clock::time_point now) {
        if (slots[i].Fd >= 0) close(slots[i].Fd);  // also leaves the epoll set
        slots[i].Fd = -1;
        open(i, now);
    };

    // Only these two atomics are shared while both threads run. The probe thread alone writes
    // latencies, failures and rssMax, and the main thread reads them after the join.
    std::atomic<bool> measuring{false};
    std::atomic<bool> done{false};
    std::vector<double> latencies;
    int failures = 0;
    long rssMax = 0;
    std::thread probe([&] {
        auto nextRss = Clock::now();
        while (!done) {
            if (Clock::now() >= nextRss) {
                // Sampled during the ramp as well, so the maximum includes memory used while
                // connections open. A failed read returns -1 and cannot lower it.
                rssMax = std::max(rssMax, ResidentKiB(pid));
                nextRss += std::chrono::milliseconds(250);
            }
            if (!measuring) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                continue;
            }
            const double ms = Probe(port);
            if (ms < 0) ++failures;
            // A failed probe also adds its elapsed time, so timeouts raise the percentiles as well
            // as the failure count.
            latencies.push_back(std::abs(ms));
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });

    const auto begin = Clock::now();
    const auto rampEnd = begin + std::chrono::seconds(3);
    const auto end = rampEnd + std::chrono::seconds(seconds);
    size_t opened = 0;
    long reconnects = 0;
    double heldSum = 0;
    long heldSamples = 0;
    std::vector<epoll_event> events(1024);
    const std::string firstLine = "GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    char sink[4096];
    while (Clock::now() < end) {
        const auto now = Clock::now();
        // Ramp: connections open evenly over the first seconds.
        const double ramp = std::min(1.0, std::chrono::duration<double>(now - begin) / std::chrono::duration<double>(rampEnd - begin));
        // Halfway through the three-second ramp, 5500 slots give a target of 2750. Once the ramp
        // is over the target equals the slot count, so opened never runs past the end.
        const size_t target = static_cast<size_t>(ramp * static_cast<double>(slots.size()));
        while (opened < target) open(opened++, now);
        if (now >= rampEnd) measuring = true;

        // The 20 ms timeout keeps the ramp and the trickled lines moving when no socket has news.
        // Events beyond the 1024 that fit are reported by a later call.
        const int n = epoll_wait(poller, events.data(), static_cast<int>(events.size()), 20);
        for (int k = 0; k < n; ++k) {
            const size_t i = events[static_cast<size_t>(k)].data.u64;
            Slot& slot = slots[i];
            const uint32_t what = events[static_cast<size_t>(k)].events;
            // Must come before the EPOLLOUT check: a failed connect can report both, and would
            // otherwise count as connected. The remaining bits belong to the closed socket, hence
            // the continue.
            if (what & (EPOLLERR | EPOLLHUP | EPOLLRDHUP)) {
                reopen(i, now);
                ++reconnects;
                continue;
            }
            if ((what & EPOLLOUT) && !slot.Connected) {
                slot.Connected = true;
                epoll_event event{};
                // EPOLLOUT is dropped after the handshake, because an idle socket is nearly always
                // writable and would wake every wait.
                event.events = EPOLLIN | EPOLLRDHUP;
                event.data.u64 = i;
                epoll_ctl(poller, EPOLL_CTL_MOD, slot.Fd, &event);
                // The blank line that ends the headers is never sent, so the request stays
                // incomplete. Idle clients send nothing at all.
                if (slot.Slow) send(slot.Fd, firstLine.data(), firstLine.size(), MSG_NOSIGNAL);
            }
            if (what & EPOLLIN) {
                const ssize_t got = recv(slot.Fd, sink, sizeof sink, 0);
                if (got <= 0) {
                    reopen(i, now);
                    ++reconnects;
                }
            }
        }
        size_t held = 0;
        for (size_t i = 0; i < opened; ++i) {
            Slot& slot = slots[i];
            if (!slot.Connected) continue;
            ++held;
            if (slot.Slow && now >= slot.NextLine) {
                static const std::string line = "X-Trickle: 1\r\n";
                send(slot.Fd, line.data(), line.size(), MSG_NOSIGNAL);
                // Counted from now rather than from the old due time, so a late pass does not
                // cause a burst of lines.
                slot.NextLine = now + SLOW_LINE_EVERY;
            }
        }
        if (measuring) {
            heldSum += static_cast<double>(held);
            ++heldSamples;
        }
    }
    // The join waits for a probe in progress and makes its results visible to this thread.
    done = true;
    probe.join();
    for (auto& slot : slots) {
        if (slot.Fd >= 0) close(slot.Fd);
    }
    close(poller);

    const double p50 = Percentile(latencies, 0.50);
    const double p99 = Percentile(latencies, 0.99);
    const double worst = latencies.empty() ? 0 : *std::max_element(latencies.begin(), latencies.end());
    const double rssMb = static_cast<double>(rssMax) / 1024.0;
    // The limits 100 and 300 are repeated as literals in the JSON below and must change together.
    // A run without samples never meets the goal, and an unmet goal still exits with 0.
    const bool met = !latencies.empty() && failures == 0 && p99 < 100 && rssMb < 300;
    std::printf("{\"case\": \"soak\", \"slow_clients\": %d, \"idle_connections\": %d, \"seconds\": %d, \"connections_held_mean\": %.0f, "
                "\"reconnects\": %ld, \"health_requests\": %zu, \"health_failures\": %d, \"health_p50_ms\": %.3f, \"health_p99_ms\": %.3f, "
                "\"health_max_ms\": %.3f, \"rss_max_mb\": %.1f, \"goal_p99_ms\": 100, \"goal_rss_mb\": 300, \"met\": %s}\n",
                slowCount, idleCount, seconds, heldSamples ? heldSum / static_cast<double>(heldSamples) : 0.0, reconnects, latencies.size(), failures,
                p50, p99, worst, rssMb, met ? "true" : "false");
    return 0;
}
