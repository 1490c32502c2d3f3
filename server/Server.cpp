#include "server/Server.h"

#include "server/OpenStorage.h"
#include "server/Reply.h"
#include "server/Routes.h"
#include "server/handlers/StatusHandler.h"

#include "engine/core/Log.h"

#include <filesystem>
#include <chrono>
#include <stdexcept>

namespace tilvo::server {

namespace {
constexpr size_t TOKEN_CACHE_SIZE = 65536;  // a few MiB
}  // namespace

Server::Server(Settings settings)
    : _settings(std::move(settings)),
      _content(_settings.ContentDir),
      _web(_settings.WebRoot.empty() ? WebBuildFolder() : WebBuildFolder(_settings.WebRoot)),
      _storage(std::make_unique<WatchedStorage>(
          OpenStorage(_settings.EffectiveDatabase(), _settings.DbPoolSize, std::chrono::seconds(_settings.DbTimeoutSeconds)))),
      _themes(ThemeCatalog::Load(_settings.ContentDir, _settings.EffectivePublicUrl())),
      _events(std::make_unique<EventSink>(*_storage)),
      _signupLimiter(_settings.SignupPerMinute, &RateLimiter::SteadyNow),
      _eventLimiter(_settings.EventsPerMinute, &RateLimiter::SteadyNow),
      _tokens(TOKEN_CACHE_SIZE),
      _accessLog(_settings.AccessLog) {
    _context = std::make_unique<ServiceContext>(ServiceContext{_settings, *_storage, _boards, _themes, _content, _web, *_events, _signupLimiter,
                                                               _eventLimiter, _tokens, StatusHandler::BuildConfigReply(_settings)});
    RegisterRoutes(_router, *_context);
    // It still serves accounts without content, but a game pointed at it finds no themes: say so
    // where the operator looks first.
    std::error_code ec;
    if (!std::filesystem::is_directory(_settings.ContentDir, ec)) {
        engine::Log::Warning("SERVER content folder {0} is missing: no themes or asset groups are served", _settings.ContentDir);
    } else if (_themes.Themes().empty()) {
        engine::Log::Warning("SERVER content folder {0} lists no themes", _settings.ContentDir);
    }
    if (_web.Served()) {
        if (_web.Page()) engine::Log::Info("SERVER browser build of {0} served at /play/", _settings.WebRoot);
        else engine::Log::Warning("SERVER web root {0} holds no page (index.html or an .html file): /play/ answers 404", _settings.WebRoot);
    }
    _transport = std::make_unique<HttpTransport>(_settings, _router, _accessLog);
    // A storage call hanging in flight sends storage work off the socket threads before it returns.
    _storage->SetInFlightReport([transport = _transport.get()](auto oldestStart, auto now) { transport->StorageInFlight(oldestStart, now); });
}

Server::~Server() {
    Stop();
    _storage->SetInFlightReport({});
    _transport.reset();  // every handler has returned
    _events.reset();   // writes queued events while storage is still open
    _context.reset();
    _storage.reset();
}

int Server::Bind() {
    const int port = _transport->Bind(_settings.Listen, _settings.Port);
    if (_settings.Port == 0) {
        // URLs made before the port was known are made again with it.
        _settings.Port = port;
        // The context refers to _themes, so assigning in place is enough; ConfigReply is the
        // context's own string and is replaced separately.
        _themes = ThemeCatalog::Load(_settings.ContentDir, _settings.EffectivePublicUrl());
        _context->ConfigReply = StatusHandler::BuildConfigReply(_settings);
    }
    return port;
}

void Server::Run() { _transport->Run(); }

void Server::Stop() {
    if (_transport) _transport->Stop();
}

}  // namespace tilvo::server
