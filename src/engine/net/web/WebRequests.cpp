// The browser build's web requests: the same contract as the desktop's (completions only inside
// Poll(), the body and rate limits, the frame's budget of text bodies) on emscripten's fetch, which
// hands each transfer to the browser. The browser follows redirects itself, within the page's own
// rules; a picture body is decoded in the Poll() that sees it arrive, since the browser build
// starts no threads.
// [SECTION] transfers, start-up and shut-down  [SECTION] starting requests  [SECTION] polling and completion
#include "engine/net/WebRequests.h"

#include "engine/core/Log.h"
#include "engine/net/PictureDecoder.h"
#include "engine/net/WebTransferRecord.h"

#include <emscripten/fetch.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>

namespace tilvo::engine {

namespace {
// "name: value\r\n" lines as the browser reports them, in order.
WebHeaders ParseHeaders(std::string_view text) {
    WebHeaders out;
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
        const auto colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        std::string_view value = line.substr(colon + 1);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
        out.emplace_back(std::string(line.substr(0, colon)), std::string(value));
    }
    return out;
}
}  // namespace

// ---------------------------------------------------------------- [SECTION] transfers, start-up and shut-down
struct WebRequests::PictureJob {};
// Pictures are decoded inside Finish(), so neither this type nor PictureJob carries any state
// here.
class WebRequests::PictureWorker {};

// The browser's handlers reach this object through a raw userData pointer, so it must stay at one
// address until Close(). _transfers holds it by unique_ptr for that reason: growing the list moves
// the pointers, not the transfers.
struct WebRequests::Transfer : WebTransferRecord {
    using WebTransferRecord::WebTransferRecord;
    emscripten_fetch_t* Fetch = nullptr;  // the browser's transfer while it runs
    std::vector<std::string> HeaderText;  // kept alive for the fetch's name/value array
    // Points into HeaderText, so HeaderText must not change once this is filled.
    std::vector<const char*> HeaderArray;
    bool Arrived = false;  // the browser reported the end; read in the next Poll()
    std::size_t Received = 0;
    // Starts at Started, so a transfer that never reports progress is counted as still from its
    // first moment.
    std::chrono::steady_clock::time_point LastProgress = Started;

    // Serves success and failure alike; Finish() tells them apart by the status. It only sets a
    // flag, because completions may run nowhere but in Poll().
    static void OnEnd(emscripten_fetch_t* fetch) { static_cast<Transfer*>(fetch->userData)->Arrived = true; }
    static void OnProgress(emscripten_fetch_t* fetch) {
        auto& transfer = *static_cast<Transfer*>(fetch->userData);
        // Offset plus chunk length is the total so far: 4096 + 1024 gives 5120.
        const auto received = static_cast<std::size_t>(fetch->dataOffset + fetch->numBytes);
        // Only growth restarts the stall clock; a report that repeats the old total does not.
        if (received > transfer.Received) transfer.LastProgress = std::chrono::steady_clock::now();
        transfer.Received = std::max(transfer.Received, received);
    }
    // Can be called repeatedly, since Fetch is cleared the first time. Closing a running fetch may
    // call OnEnd before it returns, so the transfer must still be alive here. The response's data
    // goes with the fetch, so copy what is needed first.
    void Close() {
        if (!Fetch) return;
        emscripten_fetch_close(Fetch);  // aborts a transfer still running; no handler runs after it
        Fetch = nullptr;
    }
    ~Transfer() { Close(); }
};

// There is no shared transfer handle to release; each fetch is closed by its own Transfer.
void WebRequests::MultiDeleter::operator()(void*) const {}

WebRequests::WebRequests(WebRequestSettings settings) : _settings(std::move(settings)) {}

WebRequests::~WebRequests() {
    for (auto& transfer : _transfers) {
        transfer->Close();
        transfer->CancelAtShutDown();
    }
    if (!_transfers.empty()) Log::Info("WEBREQUEST Cancelled {0} requests at shut-down", _transfers.size());
    _transfers.clear();
}

// ---------------------------------------------------------------- [SECTION] starting requests
std::shared_ptr<WebRequest> WebRequests::Get(std::string url, WebHeaders headers, WebCallback onDone) {
    return Send({WebMethod::Get, std::move(url), {}, std::move(headers), WebBody::Text, 0}, std::move(onDone));
}

std::shared_ptr<WebRequest> WebRequests::Post(std::string url, std::string body, WebHeaders headers, WebCallback onDone) {
    return Send({WebMethod::Post, std::move(url), std::move(body), std::move(headers), WebBody::Text, 0}, std::move(onDone));
}

std::shared_ptr<WebRequest> WebRequests::GetPicture(std::string url, WebHeaders headers, WebCallback onDone) {
    return Send({WebMethod::Get, std::move(url), {}, std::move(headers), WebBody::Picture, 0}, std::move(onDone));
}

std::shared_ptr<WebRequest> WebRequests::Send(WebRequestOptions options, WebCallback onDone) {
    auto transfer = std::make_unique<Transfer>(std::move(options), std::move(onDone), _settings);
    auto request = transfer->Request;
    // Refers to the request's own copy, because `options` has been moved from by now.
    const WebRequestOptions& opts = request->_options;

    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    // requestMethod is a fixed array inside attr, so the method's name must be null-terminated and
    // short enough to fit.
    std::strcpy(attr.requestMethod, MethodName(opts.Method).data());
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
    attr.onsuccess = &Transfer::OnEnd;
    attr.onerror = &Transfer::OnEnd;
    attr.onprogress = &Transfer::OnProgress;
    attr.userData = transfer.get();
    // Zero leaves the request without a deadline. Negative values become zero too, as the cast
    // would turn them into huge ones.
    attr.timeoutMSecs = opts.TimeoutMs > 0 ? static_cast<unsigned long>(opts.TimeoutMs) : 0;
    for (const auto& [name, value] : opts.Headers) {
        transfer->HeaderText.push_back(name);
        transfer->HeaderText.push_back(value);
    }
    // Runs only after all the strings are in place: a push_back that reallocates can move short
    // strings and leave earlier c_str() pointers dangling. One header "A: 1" gives {"A", "1",
    // nullptr}.
    for (const std::string& text : transfer->HeaderText) transfer->HeaderArray.push_back(text.c_str());
    transfer->HeaderArray.push_back(nullptr);
    attr.requestHeaders = transfer->HeaderArray.data();
    if (opts.Method == WebMethod::Post) {
        // The body lives in the request's options, which outlive the transfer.
        attr.requestData = opts.Body.data();
        attr.requestDataSize = opts.Body.size();
    }
    transfer->Fetch = emscripten_fetch(&attr, opts.Url.c_str());
    // A failed start is queued like any other transfer, already finished, so the callback is not
    // run from inside Send().
    if (!transfer->Fetch) {
        transfer->Finished = true;
        transfer->Outcome = WebResult::ConnectionError;
        transfer->Error = "Could not start the transfer";
    }
    _transfers.push_back(std::move(transfer));
    return request;
}

// ---------------------------------------------------------------- [SECTION] polling and completion
void WebRequests::Poll() {
    // Callbacks run from Deliver() below, while this flag is still set.
    if (_polling) {
        Log::Error("WEBREQUEST Poll() called from inside a completion callback; ignored");
        return;
    }
    _polling = true;
    const auto now = std::chrono::steady_clock::now();
    for (auto& transfer : _transfers) {
        if (transfer->Finished || !transfer->Fetch) continue;
        // Checked before the rules below, so a transfer that has already ended is not failed for a
        // long gap between polls.
        if (transfer->Arrived) {
            Finish(*transfer, 0);
            continue;
        }
        // The stall and minimum-rate rules, which the browser's own transfer does not know.
        const double elapsed = std::chrono::duration<double>(now - transfer->Started).count();
        const double still = std::chrono::duration<double>(now - transfer->LastProgress).count();
        // With 10 s of grace and 1000 bytes per second, 15 s in owes 5000 bytes, and 4000 received
        // is too slow. During the grace time the result is not positive and the rule rests.
        const double owed = (elapsed - transfer->MinRateGraceSeconds) * transfer->MinBytesPerSecond;
        // Stops an oversized body early; exactly MaxBody is still allowed. Finish() checks again
        // for a body that ended between two polls.
        if (transfer->Received > transfer->MaxBody) {
            transfer->Close();
            transfer->Finished = true;
            transfer->Outcome = WebResult::DataProcessingError;
            transfer->Error = transfer->BodyTooLargeText();
        } else if (still >= transfer->StallSeconds || (transfer->MinBytesPerSecond > 0 && owed > 0 && static_cast<double>(transfer->Received) < owed)) {
            transfer->Close();
            transfer->Finished = true;
            transfer->Outcome = WebResult::ConnectionError;
            transfer->Request->_stalled = true;
            transfer->Error =
                still >= transfer->StallSeconds ? "Transfer stalled for " + std::to_string(transfer->StallSeconds) + " s" : transfer->TooSlowText();
        }
    }

    const auto done = TakeDeliverable(_transfers, _settings.MaxTextBytesPerPoll, [](Transfer&) {});
    for (auto& transfer : done) transfer->Close();
    // Walks `done` rather than _transfers, so a callback can send a new request without disturbing
    // this loop.
    for (auto& transfer : done) transfer->Deliver();
    _polling = false;
}

// Needs an open Fetch. Reads status, headers and body from it, settles the outcome and closes it;
// the callback is left to Poll().
void WebRequests::Finish(Transfer& transfer, int) {
    WebRequest& request = *transfer.Request;
    emscripten_fetch_t* fetch = transfer.Fetch;
    request._statusCode = fetch->status;
    transfer.Finished = true;
    if (const std::size_t length = emscripten_fetch_get_response_headers_length(fetch); length > 0) {
        // The extra byte takes the terminating zero and is cut off again below.
        std::string headers(length + 1, '\0');
        emscripten_fetch_get_response_headers(fetch, headers.data(), headers.size());
        headers.resize(length);
        request._headers = ParseHeaders(headers);
    }
    const auto bytes = static_cast<std::size_t>(fetch->numBytes);
    // Status 0 means no HTTP response came. The order of the cases matters: an oversized 404 is
    // reported as too large, not as a protocol error.
    if (fetch->status == 0) {
        transfer.Outcome = WebResult::ConnectionError;
        const double elapsedMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - transfer.Started).count();
        const int deadlineMs = request._options.TimeoutMs;
        // The 10 ms allow for timers that fire slightly early: with a 5000 ms deadline, an end at
        // 4992 ms counts as a timeout, one at 3000 ms as a failed connection.
        request._stalled = deadlineMs > 0 && elapsedMs + 10 >= deadlineMs;
        transfer.Error = request._stalled ? WebTransferRecord::TimeoutText(deadlineMs)
                                          : std::string("Could not connect") + (fetch->statusText[0] ? std::string(": ") + fetch->statusText : "");
    } else if (bytes > transfer.MaxBody) {
        transfer.Outcome = WebResult::DataProcessingError;
        transfer.Error = transfer.BodyTooLargeText();
    } else {
        // Copied because Close() frees the fetch's data. This comes before the status check, so an
        // error response keeps its body for the callback.
        request._text.assign(fetch->data ? fetch->data : "", bytes);
        if (fetch->status >= 400) {
            transfer.Outcome = WebResult::ProtocolError;
            transfer.Error = "HTTP " + std::to_string(fetch->status) + (fetch->statusText[0] ? std::string(" ") + fetch->statusText : "");
        } else if (request._options.Response == WebBody::Picture) {
            std::string why;
            // Decodes from the bytes just stored in _text, on the calling thread. On failure `why`
            // becomes the request's error.
            if (PictureDecoder::Decode(request._text, request._picture, why, PictureLimits{}, request._options.FitPictureSide)) {
                transfer.Outcome = WebResult::Success;
            } else {
                transfer.Outcome = WebResult::DataProcessingError;
                transfer.Error = std::move(why);
            }
        } else {
            transfer.Outcome = WebResult::Success;
        }
    }
    // Comes last, since data and statusText above belong to the fetch.
    transfer.Close();
}

void WebRequests::Decoded(Transfer&) {}

}  // namespace tilvo::engine
