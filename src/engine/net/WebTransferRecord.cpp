/*
 * Turns the options and settings into the limits one transfer runs under, words the errors for
 * limits that are broken, and writes the end onto the request. The transport first fills Outcome
 * and Error; Deliver then moves them to the request and runs the callback, while CancelAtShutDown
 * ends a request without running it.
 */
#include "engine/net/WebTransferRecord.h"

#include "engine/core/Credentials.h"
#include "engine/core/Log.h"

namespace tilvo::engine {

WebTransferRecord::WebTransferRecord(WebRequestOptions options, WebCallback onDone, const WebRequestSettings& settings)
    : Request(std::make_shared<WebRequest>(std::move(options))), OnDone(std::move(onDone)) {
    const WebRequestOptions& opts = Request->Options();
    // A request can only tighten the settings' limit: against 64 MiB, asking for 1 MiB gives 1
    // MiB, asking for 100 MiB still gives 64 MiB, and 0 keeps 64 MiB.
    MaxBody = opts.MaxBodyBytes > 0 ? std::min(settings.MaxBodyBytes, opts.MaxBodyBytes) : settings.MaxBodyBytes;
    MinBytesPerSecond = settings.MinBytesPerSecond;
    MinRateGraceSeconds = settings.MinRateGraceSeconds;
    StallSeconds = opts.StallSeconds > 0 ? std::min(opts.StallSeconds, settings.LowSpeedTimeSeconds) : settings.LowSpeedTimeSeconds;
}

std::string WebTransferRecord::BodyTooLargeText() const { return "Response body larger than " + std::to_string(MaxBody) + " bytes"; }

std::string WebTransferRecord::TooSlowText() const {
    return "Transfer slower than " + std::to_string(MinBytesPerSecond) + " bytes a second after " + std::to_string(MinRateGraceSeconds) + " s";
}

std::string WebTransferRecord::TimeoutText(int deadlineMs) {
    return "Timeout: no complete reply within the deadline of " + std::to_string(deadlineMs) + " ms";
}

void WebTransferRecord::CancelAtShutDown() {
    if (Request->IsDone()) return;
    Request->_result = WebResult::Cancelled;
    Request->_error = "Request cancelled: web requests shut down";
}

void WebTransferRecord::Deliver() {
    WebRequest& request = *Request;
    if (request._result == WebResult::Cancelled) return;  // the owner no longer wants to hear of it
    request._result = Outcome;
    request._error = std::move(Error);
    if (!request.Succeeded()) {
        Log::WarningText("WEBREQUEST " + std::string(MethodName(request._options.Method)) + " " + UrlForLog(request.Url()) +
                         " failed: " + request._error);
    }
    // Runs last, because the callback reads the result and error from the request.
    if (OnDone) OnDone(request);
}

std::string_view MethodName(WebMethod method) { return method == WebMethod::Post ? "POST" : "GET"; }

}  // namespace tilvo::engine
