// A soak against a running tilvo-server: slow clients trickling their heads and idle connections
// held open (each reconnecting as soon as the server closes it), spread over many loopback
// addresses as a crowd would be, while a probe on its own address times /health on fresh
// connections and the server's resident memory is sampled. Prints one JSON object.
//
// With STALL_PIDS (the database's processes, between commas) the database is stopped (SIGSTOP)
// for STALL_SECONDS from two seconds into the measured time, while a few clients keep calling
// STORAGE_PATH (a route that needs storage); during the stall /health and the routes that need no
// storage (/config, /themes) are timed on their own.
//
//   tilvo-bench-soak PORT SERVER_PID [SLOW_CLIENTS IDLE_CONNECTIONS SECONDS [STALL_PIDS STALL_SECONDS STORAGE_PATH]]
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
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

// One request on a fresh connection; milliseconds, or a negative number when no answer came (or,
// with `anyStatus` false, one that is not 200).
double Probe(int port, const std::string& path = "/health", bool anyStatus = false) {
    const auto start = Clock::now();
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    timeval limit{10, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool ok = connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0;
    const std::string request = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    ok = ok && send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size());
    std::string reply;
    char buffer[2048];
    while (ok) {
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        reply.append(buffer, static_cast<size_t>(n));
    }
    close(fd);
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    return ok && reply.rfind(anyStatus ? "HTTP/1.1 " : "HTTP/1.1 200", 0) == 0 ? ms : -ms;
}

std::vector<int> Pids(const std::string& list) {
    std::vector<int> pids;
    size_t start = 0;
    while (start < list.size()) {
        const size_t comma = list.find(',', start);
        const int pid = std::atoi(list.substr(start, comma - start).c_str());
        if (pid > 0) pids.push_back(pid);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return pids;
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
    const std::vector<int> stallPids = argc > 6 ? Pids(argv[6]) : std::vector<int>();
    const int stallSeconds = argc > 7 ? std::atoi(argv[7]) : 0;
    const std::string storagePath = argc > 8 ? argv[8] : "/mydata?localId=soak-player&authToken=none";
    const bool stalls = !stallPids.empty() && stallSeconds > 0;

    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);

    // Idle connections from 127.1.x.y, slow clients from 127.2.x.y; the probe from 127.0.0.1.
    std::vector<Slot> slots(static_cast<size_t>(slowCount + idleCount));
    for (size_t i = 0; i < slots.size(); ++i) {
        const bool slow = static_cast<int>(i) < slowCount;
        const uint32_t index = static_cast<uint32_t>(slow ? i : i - static_cast<size_t>(slowCount)) / PER_ADDRESS;
        slots[i].Slow = slow;
        slots[i].Source = (127u << 24) | ((slow ? 2u : 1u) << 16) | ((index / 250) << 8) | (index % 250 + 1);
    }
    const int poller = epoll_create1(0);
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

    std::atomic<bool> measuring{false};
    std::atomic<bool> stalled{false};
    std::atomic<bool> done{false};
    std::vector<double> latencies;
    std::vector<double> stallHealth;
    std::vector<double> stallFree;  // /config and /themes
    int failures = 0;
    int stallFailures = 0;
    long rssMax = 0;
    std::thread probe([&] {
        auto nextRss = Clock::now();
        while (!done) {
            if (Clock::now() >= nextRss) {
                rssMax = std::max(rssMax, ResidentKiB(pid));
                nextRss += std::chrono::milliseconds(250);
            }
            if (!measuring) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                continue;
            }
            if (stalled) {
                // 503 is the answer now: what is timed is that it comes at once.
                const double health = Probe(port, "/health", true);
                stallHealth.push_back(std::abs(health));
                for (const char* path : {"/config", "/themes"}) {
                    const double ms = Probe(port, path);
                    if (ms < 0) ++stallFailures;
                    stallFree.push_back(std::abs(ms));
                }
                if (health < 0) ++stallFailures;
            } else {
                // Around a stall /health says 503 until storage answers again: any answer counts.
                const double ms = Probe(port, "/health", stalls);
                if (ms < 0) ++failures;
                latencies.push_back(std::abs(ms));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    // The stall: the database stopped, and a few clients calling a storage route throughout.
    std::atomic<long> storageCalls{0};
    std::vector<std::thread> storageClients;
    std::thread staller;
    if (stalls) {
        staller = std::thread([&] {
            while (!measuring && !done) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            std::this_thread::sleep_for(std::chrono::seconds(2));
            if (done) return;
            for (const int p : stallPids) kill(p, SIGSTOP);
            stalled = true;
            for (int i = 0; i < 8; ++i) {
                storageClients.emplace_back([&] {
                    while (stalled && !done) {
                        Probe(port, storagePath, true);
                        ++storageCalls;
                    }
                });
            }
            const auto until = Clock::now() + std::chrono::seconds(stallSeconds);
            while (Clock::now() < until && !done) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            stalled = false;
            for (const int p : stallPids) kill(p, SIGCONT);
            for (auto& client : storageClients) client.join();
        });
    }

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
        const size_t target = static_cast<size_t>(ramp * static_cast<double>(slots.size()));
        while (opened < target) open(opened++, now);
        if (now >= rampEnd) measuring = true;

        const int n = epoll_wait(poller, events.data(), static_cast<int>(events.size()), 20);
        for (int k = 0; k < n; ++k) {
            const size_t i = events[static_cast<size_t>(k)].data.u64;
            Slot& slot = slots[i];
            const uint32_t what = events[static_cast<size_t>(k)].events;
            if (what & (EPOLLERR | EPOLLHUP | EPOLLRDHUP)) {
                reopen(i, now);
                ++reconnects;
                continue;
            }
            if ((what & EPOLLOUT) && !slot.Connected) {
                slot.Connected = true;
                epoll_event event{};
                event.events = EPOLLIN | EPOLLRDHUP;
                event.data.u64 = i;
                epoll_ctl(poller, EPOLL_CTL_MOD, slot.Fd, &event);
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
                slot.NextLine = now + SLOW_LINE_EVERY;
            }
        }
        if (measuring) {
            heldSum += static_cast<double>(held);
            ++heldSamples;
        }
    }
    done = true;
    probe.join();
    if (staller.joinable()) staller.join();
    for (const int p : stallPids) kill(p, SIGCONT);  // whatever happened, the database runs again
    for (auto& slot : slots) {
        if (slot.Fd >= 0) close(slot.Fd);
    }
    close(poller);

    const double p50 = Percentile(latencies, 0.50);
    const double p99 = Percentile(latencies, 0.99);
    const double worst = latencies.empty() ? 0 : *std::max_element(latencies.begin(), latencies.end());
    const double rssMb = static_cast<double>(rssMax) / 1024.0;
    const bool met = !latencies.empty() && failures == 0 && p99 < 100 && rssMb < 300;
    std::string stall;
    if (stalls) {
        const double healthP99 = Percentile(stallHealth, 0.99);
        const double freeP99 = Percentile(stallFree, 0.99);
        const bool stallMet = !stallHealth.empty() && stallFailures == 0 && healthP99 < 100 && freeP99 < 100;
        char text[512];
        std::snprintf(text, sizeof text,
                      ", \"stall_seconds\": %d, \"stall_health_requests\": %zu, \"stall_health_p99_ms\": %.3f, \"stall_storage_free_requests\": %zu, "
                      "\"stall_storage_free_p99_ms\": %.3f, \"stall_storage_free_max_ms\": %.3f, \"stall_failures\": %d, \"stall_storage_calls\": %ld, "
                      "\"stall_goal_p99_ms\": 100, \"stall_met\": %s",
                      stallSeconds, stallHealth.size(), healthP99, stallFree.size(), freeP99,
                      stallFree.empty() ? 0.0 : *std::max_element(stallFree.begin(), stallFree.end()), stallFailures, storageCalls.load(),
                      stallMet ? "true" : "false");
        stall = text;
    }
    std::printf("{\"case\": \"soak\", \"slow_clients\": %d, \"idle_connections\": %d, \"seconds\": %d, \"connections_held_mean\": %.0f, "
                "\"reconnects\": %ld, \"health_requests\": %zu, \"health_failures\": %d, \"health_p50_ms\": %.3f, \"health_p99_ms\": %.3f, "
                "\"health_max_ms\": %.3f, \"rss_max_mb\": %.1f, \"goal_p99_ms\": 100, \"goal_rss_mb\": 300, \"met\": %s%s}\n",
                slowCount, idleCount, seconds, heldSamples ? heldSum / static_cast<double>(heldSamples) : 0.0, reconnects, latencies.size(), failures,
                p50, p99, worst, rssMb, met ? "true" : "false", stall.c_str());
    return 0;
}
