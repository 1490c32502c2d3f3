/*
 * Runs each web call as a routine: it logs a masked copy of the request, starts the transfer,
 * waits for it without blocking the frame, then reports once. The public methods only start one of
 * two routines, for GET or for POST. A null callback is what makes a routine log its outcome
 * instead of handing it over. The routines share no state, so several calls may be under way
 * together.
 */
#include "backend/WebHelper.h"

#include "engine/core/Credentials.h"
#include "engine/core/Log.h"
#include "engine/net/WebClient.h"
#include "engine/scene/Scene.h"

#include <memory>
#include <utility>

namespace tilvo {

using engine::Log;

namespace {

constexpr const char* NoWebService = "Web requests are not available";

// A routine that dies early (its object destroyed or deactivated) takes its transfer with it.
struct CancelUnlessDone {
    std::shared_ptr<engine::WebRequest> Request;
    // Runs when the routine's frame is destroyed, at a normal end as well as an early one; the
    // IsDone test leaves a finished transfer alone, and the null test covers a Send that gave no
    // request.
    ~CancelUnlessDone() {
        if (Request && !Request->IsDone()) Request->Cancel();
    }
};

std::shared_ptr<engine::WebRequest> Send(engine::WebRequestOptions options) {
    return engine::WebClient::Send(engine::WebClient::Kind::Api, std::move(options));
}

}  // namespace

WebHelper* WebHelper::Find() {
    engine::Scene* scene = engine::Scene::Active();
    WebHelper* helper = scene ? scene->FindObjectOfType<WebHelper>() : nullptr;
    if (!helper) Log::WarningText("Failed to find WebHelper");
    return helper;
}

void WebHelper::Get(const std::string& url, const std::string& queryString, RequestCallback cb) {
    StartRoutine(InternalGet(url, queryString, std::move(cb)));
}

void WebHelper::FireGet(const std::string& url, const std::string& queryString) {
    StartRoutine(InternalGet(url, queryString, nullptr));
}

void WebHelper::Post(const std::string& url, const std::string& body, RequestCallback cb) {
    StartRoutine(InternalPost(url, body, false, std::move(cb)));
}

void WebHelper::PostJson(const std::string& url, const std::string& body, RequestCallback cb) {
    StartRoutine(InternalPost(url, body, true, std::move(cb)));
}

void WebHelper::FirePost(const std::string& url, const std::string& body) {
    StartRoutine(InternalPost(url, body, false, nullptr));
}

// The parameters are taken by value because the routine outlives the call that made it; references
// would dangle after the first wait.
engine::Routine WebHelper::InternalGet(std::string url, std::string queryString, RequestCallback cb) {
    Log::InfoText("DOGET " + url + " " + engine::MaskCredentialsInQuery(queryString) + " ...");
    // The "?" always goes on, also for an empty query; values are sent as the caller wrote them.
    engine::WebRequestOptions options;
    options.Method = engine::WebMethod::Get;
    options.Url = url + "?" + queryString;
    // The guard is a local of the routine and exists before the first wait, so there is no
    // suspended moment in which the transfer is not covered.
    CancelUnlessDone guard{Send(std::move(options))};
    if (!guard.Request) {
        co_await engine::NextFrame{};  // a failure still arrives on a later frame, like any outcome
        if (cb) {
            cb(true, NoWebService);
        } else {
            Log::ErrorText(NoWebService);
        }
        co_return;
    }
    co_await engine::WaitFor(guard.Request);
    // The reference stays valid through the callback because the guard holds a share of the
    // request until the routine ends.
    const engine::WebRequest& request = *guard.Request;
    if (request.Succeeded()) {
        if (cb) cb(false, request.Text());
    } else if (cb) {
        cb(true, request.Error());
    } else {
        Log::ErrorText(engine::ReplyForLog(request.Error()));
    }
}

engine::Routine WebHelper::InternalPost(std::string url, std::string body, bool json, RequestCallback cb) {
    // Masking affects the log line only; the request below carries the body as given.
    Log::InfoText("DOPOST " + url + " " + engine::MaskCredentials(body) + " ...");
    engine::WebRequestOptions options;
    options.Method = engine::WebMethod::Post;
    options.Url = url;
    options.Body = body;
    options.Headers = {{"Content-Type", json ? "application/json" : "application/x-www-form-urlencoded"}};
    CancelUnlessDone guard{Send(std::move(options))};
    if (!guard.Request) {
        // As in InternalGet, the wait keeps the callback from running inside the caller's own
        // call.
        co_await engine::NextFrame{};
        if (cb) {
            cb(true, NoWebService);
        } else {
            Log::ErrorText(NoWebService);
        }
        co_return;
    }
    co_await engine::WaitFor(guard.Request);
    const engine::WebRequest& request = *guard.Request;
    const bool error = !request.Succeeded();
    // Picks the error description or the reply body once, so the callback and the log branches
    // work from the same text.
    const std::string& text = error ? request.Error() : request.Text();
    if (cb) {
        cb(error, text);
    } else if (error) {
        Log::ErrorText(engine::ReplyForLog(text));
    } else {
        Log::InfoText(engine::ReplyForLog(text));
    }
}

}  // namespace tilvo
