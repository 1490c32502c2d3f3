// The service: settings in, listening socket up, requests to handlers, clean stop.
#pragma once

#include "server/AccessLog.h"
#include "server/HttpTransport.h"
#include "server/Router.h"
#include "server/ServiceContext.h"
#include "server/Settings.h"
#include "server/WatchedStorage.h"

#include <memory>

namespace tilvo::server {

class Server {
public:
    explicit Server(Settings settings);  // checks the content, opens storage; throws on a bad setting or group
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    int Bind();  // the port bound to (useful with --port 0); throws when it cannot bind
    void Run();  // serves until Stop(); in-flight requests finish before it returns
    void Stop();

private:
    Settings _settings;
    ContentFolder _content;  // checked first: a group the game would refuse stops the start before storage opens
    WebBuildFolder _web;
    std::unique_ptr<WatchedStorage> _storage;
    BoardRules _boards;
    ThemeCatalog _themes;
    std::unique_ptr<EventSink> _events;
    RateLimiter _signupLimiter;
    RateLimiter _eventLimiter;
    TokenCache _tokens;
    std::unique_ptr<ServiceContext> _context;
    AccessLog _accessLog;
    Router _router;
    std::unique_ptr<HttpTransport> _transport;
};

}  // namespace tilvo::server
