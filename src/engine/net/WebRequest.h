// One web request and, once it is done, its outcome. Routines wait on IsDone(); the optional
// completion callback of WebRequests runs in the same Poll() that turns IsDone() true.
#pragma once

#include "engine/core/Image.h"
#include "engine/net/WebRequestOptions.h"

#include <string>
#include <string_view>
#include <utility>

namespace tilvo::engine {

enum class WebResult {
    InProgress,
    Success,              // connected, HTTP status below 400, body received (and decoded)
    ConnectionError,      // no connection, refused, name look-up, TLS, time-out or stall
    ProtocolError,        // HTTP status 400 or above; the body is not the outcome
    DataProcessingError,  // body too large, or a picture that does not decode
    Cancelled,            // Cancel() or the service shut down; no callback runs
};

class WebRequest {
public:
    explicit WebRequest(WebRequestOptions options) : _options(std::move(options)) {}
    WebRequest(const WebRequest&) = delete;
    WebRequest& operator=(const WebRequest&) = delete;

    const WebRequestOptions& Options() const { return _options; }
    const std::string& Url() const { return _options.Url; }

    bool IsDone() const { return _result != WebResult::InProgress; }
    WebResult Result() const { return _result; }
    bool Succeeded() const { return _result == WebResult::Success; }
    long StatusCode() const { return _statusCode; }      // last HTTP status; 0 without a response
    const std::string& Error() const { return _error; }  // the failure's description; empty on success
    const std::string& Text() const { return _text; }    // the response body as received
    std::string ResponseHeader(std::string_view name) const;        // first value, name in any case; "" if absent
    bool Stalled() const { return _stalled; }            // ended by the stall, minimum rate or time limit
    const Image& Picture() const { return _picture; }    // picture downloads: the decoded body
    Image TakePicture() { return std::move(_picture); }

    void Cancel();  // in flight: done at once as Cancelled, its callback never runs; else nothing

private:
    friend class WebRequests;
    friend struct WebTransferRecord;

    WebRequestOptions _options;
    WebResult _result = WebResult::InProgress;
    long _statusCode = 0;
    std::string _error;
    std::string _text;
    WebHeaders _headers;
    bool _stalled = false;
    Image _picture;
};

}  // namespace tilvo::engine
