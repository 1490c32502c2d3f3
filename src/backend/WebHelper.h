// The one place the game speaks HTTP: each request is a routine on this component that waits
// across frames for the engine's web request and hands the outcome to a callback, on the main
// thread, in the frame the request completes. No retry, no queue. Every call lives under the
// API limits below: a deadline for the whole call (a backend that drips its reply a byte a second
// never trips the engine's stall limit) and a reply size far below the engine's download limit.
#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/Routine.h"

#include <cstddef>
#include <functional>
#include <string>

namespace tilvo {

// (error, text): the body on success; the engine's description of the failure on failure.
using RequestCallback = std::function<void(bool error, const std::string& text)>;

struct ApiLimits {
    int DeadlineMs = 30'000;                // the whole call: connection, request and reply
    std::size_t MaxReplyBytes = 1u << 20;   // the largest reply is /mydata: a few kilobytes per board
};

class WebHelper : public engine::Component {
public:
    static const ApiLimits& Limits();
    static void SetLimitsForTests(ApiLimits limits);

    void Get(const std::string& url, const std::string& queryString, RequestCallback cb);  // url + "?" + query
    void FireGet(const std::string& url, const std::string& queryString);                  // outcome only logged
    void Post(const std::string& url, const std::string& body, RequestCallback cb);        // form content type
    void PostJson(const std::string& url, const std::string& body, RequestCallback cb);    // application/json
    void FirePost(const std::string& url, const std::string& body);                        // form; outcome only logged

    // The scene's helper; null with the warning "Failed to find WebHelper" when there is none.
    static WebHelper* Find();

    // The routines unstarted, for callers that start them on this component themselves.
    engine::Routine InternalGet(std::string url, std::string queryString, RequestCallback cb);
    engine::Routine InternalPost(std::string url, std::string body, bool json, RequestCallback cb);
};

}  // namespace tilvo
