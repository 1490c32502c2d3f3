/*
 * Sends a web request under the limits of its kind, overwriting whatever deadline, size cap and
 * redirect settings the caller had put in the options.
 */
#include "engine/net/WebClient.h"

#include "engine/core/Services.h"

#include <utility>

namespace tilvo::engine {

std::shared_ptr<WebRequest> WebClient::Send(Kind kind, WebRequestOptions options, WebCallback onDone) {
    auto* web = Services::Get<WebRequests>();
    if (!web) return nullptr;
    const WebCallLimits& limits = Limits(web->Settings(), kind);
    options.TimeoutMs = limits.DeadlineMs;
    options.MaxBodyBytes = limits.MaxReplyBytes;
    options.FollowRedirects = true;
    options.RedirectOrigin.clear();  // the request's own
    return web->Send(std::move(options), std::move(onDone));
}

const WebCallLimits& WebClient::Limits(const WebRequestSettings& settings, Kind kind) {
    // Anything but Picture falls to the API limits, so a newly added kind would get them too.
    return kind == Kind::Picture ? settings.PictureCalls : settings.ApiCalls;
}

}  // namespace tilvo::engine
