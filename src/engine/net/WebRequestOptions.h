// What one web request asks for. WebRequests::Get/Post/GetPicture fill this in; Send takes it whole.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace tilvo::engine {

using WebHeaders = std::vector<std::pair<std::string, std::string>>;  // name, value; sent in order

enum class WebMethod { Get, Post };
enum class WebBody { Text, Picture };  // what the response body is taken as

struct WebRequestOptions {
    WebMethod Method = WebMethod::Get;
    std::string Url;
    std::string Body;                  // POST only, uploaded byte for byte
    WebHeaders Headers;
    WebBody Response = WebBody::Text;
    int TimeoutMs = 0;                 // whole-request deadline (WebClient sets its own); 0: none beyond the settings
    bool FollowRedirects = true;       // false: a 3xx response is the outcome (its Location in the headers)
    // Redirects are followed only to this origin (scheme, host and port); empty: the request's own.
    // One to anywhere else ends the request before anything is sent there.
    std::string RedirectOrigin = {};
    std::size_t MaxBodyBytes = 0;      // a lower body limit than the settings'; 0: the settings'
    int StallSeconds = 0;              // a shorter stall limit than the settings'; 0: the settings'
    int FitPictureSide = 0;            // picture responses: scaled down to this many pixels a side at most; 0: as sent
};

}  // namespace tilvo::engine
