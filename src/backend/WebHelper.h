// Where the game's backend calls go: each request is a routine on this component that waits
// across frames for the engine's web request and hands the outcome to a callback, on the main
// thread, in the frame the request completes. No retry, no queue. Every call goes through the
// engine's WebClient as an API call: its deadline, its reply size cap and its own-origin redirects.
// Three other classes send through WebClient directly, with the same limits: the desktop Facebook
// login (its token exchange), the URL cache (pictures and texts by URL) and the debug screen (the probe).
#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/Routine.h"

#include <functional>
#include <string>

namespace tilvo {

// (error, text): the body on success; the engine's description of the failure on failure.
using RequestCallback = std::function<void(bool error, const std::string& text)>;

class WebHelper : public engine::Component {
public:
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
