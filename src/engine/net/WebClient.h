// The game's one way onto the web: the backend helper, the URL cache, the desktop Facebook login
// and the connection check all send through here, so every call lives under the limits of its
// kind (WebRequestSettings::ApiCalls, ::PictureCalls): one deadline for the whole call, a reply
// size cap, and redirects followed only within the request's own origin, so that a body with a
// password is never sent on elsewhere nor from https to http. A call that breaks a limit ends as a
// failure whose description says which; WebRequests logs it, and the caller hears of a failure.
// Engine services with their own limits (the asset groups, the remote configuration) send directly.
#pragma once

#include "engine/net/WebRequests.h"

#include <memory>

namespace tilvo::engine {

class WebClient {
public:
    enum class Kind { Api, Picture };

    // Null when the process has no web requests (a run without the network); otherwise as
    // WebRequests::Send, with the deadline, cap and redirect rule of `kind` put over `options`.
    static std::shared_ptr<WebRequest> Send(Kind kind, WebRequestOptions options, WebCallback onDone = {});

    static const WebCallLimits& Limits(const WebRequestSettings& settings, Kind kind);
};

}  // namespace tilvo::engine
