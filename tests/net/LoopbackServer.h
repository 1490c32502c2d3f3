// A real HTTP server on 127.0.0.1 for the tests, on a free port, run on its own thread.
#pragma once

#include <httplib.h>

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

namespace tilvo::engine::test {

class LoopbackServer {
public:
    LoopbackServer();   // bound and accepting (the backlog holds connections until the loop runs)
    LoopbackServer(X509* certificate, EVP_PKEY* key);  // HTTPS with that certificate
    ~LoopbackServer();  // releases stalled handlers, then stops
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    httplib::Server& Routes() { return *_server; }  // register before Start()
    void Start();
    void Stop();
    int Port() const { return _port; }
    std::string Url(const std::string& path) const;
    static std::string UnusedUrl(const std::string& path);  // a loopback port nothing listens on: refused

    // Stalling handlers wait here until the test ends, so the server can stop without hanging.
    void WaitForRelease(std::chrono::milliseconds limit = std::chrono::seconds(10)) const;
    bool Released() const { return _released; }

private:
    void Bind();

    std::unique_ptr<httplib::Server> _server;
    std::string _scheme = "http";
    std::thread _thread;
    std::atomic<bool> _released{false};
    int _port = -1;
};

}  // namespace tilvo::engine::test
