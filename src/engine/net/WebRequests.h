// The engine's web requests: HTTP(S) GET and POST with text bodies and headers, text and picture
// downloads, on libcurl's multi interface. Nothing happens between calls of Poll(): the scene's
// frame calls it once per frame on the main thread, so every completion (IsDone() turning true,
// the callback running) happens on that thread, in the frame the transfer ends. A picture body is
// decoded on a thread of its own, so its request completes a frame or so later, decoded.
//
// EngineRuntime owns the one instance, registers it with Services and polls it from a frame hook.
// Destroying it cancels whatever is still in flight (those requests end Cancelled, no callback).
#pragma once

#include "engine/net/WebRequest.h"
#include "engine/net/WebRequestOptions.h"
#include "engine/net/WebRequestSettings.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tilvo::engine {

using WebCallback = std::function<void(const WebRequest&)>;  // runs inside Poll(), once

class WebRequests {
public:
    explicit WebRequests(WebRequestSettings settings = {});
    ~WebRequests();
    WebRequests(const WebRequests&) = delete;
    WebRequests& operator=(const WebRequests&) = delete;

    std::shared_ptr<WebRequest> Get(std::string url, WebHeaders headers = {}, WebCallback onDone = {});
    std::shared_ptr<WebRequest> Post(std::string url, std::string body, WebHeaders headers = {}, WebCallback onDone = {});
    std::shared_ptr<WebRequest> GetPicture(std::string url, WebHeaders headers = {}, WebCallback onDone = {});  // decoded into Picture()
    std::shared_ptr<WebRequest> Send(WebRequestOptions options, WebCallback onDone = {});  // never null

    void Poll();                           // advances every transfer; completions happen here only (not re-entrant)
    std::size_t InFlight() const { return _transfers.size(); }
    const WebRequestSettings& Settings() const { return _settings; }

private:
    struct Transfer;
    struct PictureJob;
    class PictureWorker;
    struct MultiDeleter {
        void operator()(void* multi) const;
    };

    void Finish(Transfer& transfer, int curlCode);
    void Decoded(Transfer& transfer);

    WebRequestSettings _settings;
    std::unique_ptr<void, MultiDeleter> _multi;  // CURLM*, kept out of this header
    std::vector<std::unique_ptr<Transfer>> _transfers;
    std::unique_ptr<PictureWorker> _pictures;  // started with the first picture
    bool _polling = false;  // curl's multi handle must not be driven from its own callbacks
};

}  // namespace tilvo::engine
