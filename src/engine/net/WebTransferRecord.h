// What a transfer keeps of its request whichever transport carries it (curl on the desktop, the
// browser's fetch in a page): the request and its callback, the outcome once known, and the
// limits it runs under. Both builds' WebRequests share it, so the limits, the texts of their
// errors, the frame's budget of text bodies and the hand-over read the same in both.
#pragma once

#include "engine/net/WebRequest.h"
#include "engine/net/WebRequestOptions.h"
#include "engine/net/WebRequestSettings.h"
#include "engine/net/WebRequests.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tilvo::engine {

struct WebTransferRecord {
    WebTransferRecord(WebRequestOptions options, WebCallback onDone, const WebRequestSettings& settings);

    std::shared_ptr<WebRequest> Request;
    WebCallback OnDone;
    bool Finished = false;  // outcome known, waiting for Deliver
    WebResult Outcome = WebResult::InProgress;
    std::string Error;
    std::size_t MaxBody = 0;
    std::chrono::steady_clock::time_point Started = std::chrono::steady_clock::now();
    int MinBytesPerSecond = 0, MinRateGraceSeconds = 0;
    int StallSeconds = 0;  // no byte for this long ends the transfer

    std::string BodyTooLargeText() const;
    std::string TooSlowText() const;
    static std::string TimeoutText(int deadlineMs);
    void CancelAtShutDown();  // a request still in flight ends Cancelled
    void Deliver();           // the outcome onto the request, a warning when it failed, then the callback
};

std::string_view MethodName(WebMethod method);

// The finished and the cancelled transfers, out of `transfers` (their places left empty), before
// any callback runs, since callbacks may start or cancel requests. What a frame hands over is held
// to a budget of text bodies, since whoever waits reads them at once: replies that finish together
// are handed over in the frames that follow, the first of them always, however large.
template <class Transfer, class OnCancelled>
std::vector<std::unique_ptr<Transfer>> TakeDeliverable(std::vector<std::unique_ptr<Transfer>>& transfers, std::size_t textBudget,
                                                       OnCancelled onCancelled) {
    std::vector<std::unique_ptr<Transfer>> done;
    std::size_t handed = 0;
    for (auto& transfer : transfers) {
        const WebRequest& request = *transfer->Request;
        if (request.Result() == WebResult::Cancelled) {
            onCancelled(*transfer);
            done.push_back(std::move(transfer));
        } else if (transfer->Finished) {
            const std::size_t text = request.Options().Response == WebBody::Text ? request.Text().size() : 0;
            if (handed > 0 && handed + text > textBudget) continue;
            handed += std::max<std::size_t>(text, 1);
            done.push_back(std::move(transfer));
        }
    }
    std::erase(transfers, nullptr);
    return done;
}

}  // namespace tilvo::engine
