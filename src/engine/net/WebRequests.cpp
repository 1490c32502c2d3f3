// [SECTION] curl helpers  [SECTION] transfers, start-up and shut-down  [SECTION] starting requests
// [SECTION] polling and completion
#include "engine/net/WebRequests.h"

#include "engine/core/Credentials.h"
#include "engine/core/Log.h"
#include "engine/net/PictureDecoder.h"
#include "engine/net/WebTransferRecord.h"

#include <curl/curl.h>

#if defined(__linux__)
#include <sys/resource.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string_view>
#include <thread>
#include <utility>

namespace tilvo::engine {

// ---------------------------------------------------------------- [SECTION] curl helpers
namespace {
struct EasyDeleter {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct HeaderListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// curl's global set-up is shared by the whole process, so it runs once however many WebRequests
// objects are built.
void InitCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// curl hands over header lines with their CR LF still attached; this removes it so that values and
// status lines can be stored and compared.
std::string TrimLineEnd(std::string_view line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n' || line.back() == ' ')) line.remove_suffix(1);
    return std::string(line);
}

struct UrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

// "scheme://host:port" of `url`, read relative to `base` when that is given; "" when unreadable.
std::string OriginOf(const std::string& url, const std::string& base = {}) {
    std::unique_ptr<CURLU, UrlDeleter> handle(curl_url());
    if (!handle) return {};
    // Setting a second URL on a handle that already holds one resolves it against the first, which
    // is how a relative address such as "/next" gets the base's scheme, host and port.
    if (!base.empty() && curl_url_set(handle.get(), CURLUPART_URL, base.c_str(), 0) != CURLUE_OK) return {};
    if (curl_url_set(handle.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return {};
    std::string origin;
    for (const auto& [part, separator] : {std::pair{CURLUPART_SCHEME, ""}, {CURLUPART_HOST, "://"}, {CURLUPART_PORT, ":"}}) {
        char* text = nullptr;
        // CURLU_DEFAULT_PORT fills in the scheme's port when the URL names none, so an https
        // address without a port ends in ":443" and equals one that spells it out.
        if (curl_url_get(handle.get(), part, &text, part == CURLUPART_PORT ? CURLU_DEFAULT_PORT : 0) != CURLUE_OK) return {};
        origin += separator;
        origin += text;
        curl_free(text);
    }
    // Scheme and host do not depend on case, so lower-casing lets callers compare origins with
    // plain string equality.
    for (char& c : origin) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return origin;
}

// Header names may arrive in any case: "Location:" and "location:" must both match.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(prefix[i]))) return false;
    }
    return true;
}
}  // namespace

// ---------------------------------------------------------------- [SECTION] transfers, start-up and shut-down
// A picture body on its way to pixels. The decode of a large picture takes tens of milliseconds,
// which the frames must not wait for; the body goes back to its request once decoded.
struct WebRequests::PictureJob {
    std::string Bytes;
    int FitSide = 0;
    Image Picture;
    std::string Error;
    bool Succeeded = false;
    std::atomic<bool> Done{false};
    std::atomic<bool> Abandoned{false};  // the request was cancelled: not worth decoding
};

// One thread decodes the pictures, one after another, so that the memory decodes take at once is
// one picture's whatever a screen asks for.
class WebRequests::PictureWorker {
public:
    PictureWorker() : _thread([this] { Run(); }) {}
    ~PictureWorker() {
        {
            std::lock_guard lock(_mutex);
            _stopping = true;
        }
        _wake.notify_one();
        _thread.join();
    }
    PictureWorker(const PictureWorker&) = delete;
    PictureWorker& operator=(const PictureWorker&) = delete;

    void Add(std::shared_ptr<PictureJob> job) {
        {
            std::lock_guard lock(_mutex);
            _jobs.push_back(std::move(job));
        }
        _wake.notify_one();
    }

private:
    void Run() {
#if defined(__linux__)
        // Below the frame's thread: on a phone's few cores a decode must not take the frame's turn.
        setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 10);
#endif
        for (;;) {
            std::shared_ptr<PictureJob> job;
            {
                std::unique_lock lock(_mutex);
                _wake.wait(lock, [this] { return _stopping || !_jobs.empty(); });
                if (_stopping) return;
                job = std::move(_jobs.front());
                _jobs.pop_front();
            }
            if (!job->Abandoned) job->Succeeded = PictureDecoder::Decode(job->Bytes, job->Picture, job->Error, PictureLimits{}, job->FitSide);
            job->Done = true;  // publishes the fields above to the main thread
        }
    }

    std::mutex _mutex;
    std::condition_variable _wake;
    std::deque<std::shared_ptr<PictureJob>> _jobs;
    bool _stopping = false;
    std::thread _thread;  // last: starts once the rest is ready
};

struct WebRequests::Transfer : WebTransferRecord {
    using WebTransferRecord::WebTransferRecord;
    std::unique_ptr<CURL, EasyDeleter> Easy;
    std::unique_ptr<curl_slist, HeaderListDeleter> Headers;
    bool Attached = false;   // added to the multi handle
    std::string StatusLine;  // of the last response (redirects and 100-continue replace it)
    bool BodyTooLarge = false;
    std::string AllowedOrigin;   // where a redirect may lead; empty when redirects are not followed
    std::string RefusedOrigin;   // set when a redirect led elsewhere and the transfer was ended
    std::shared_ptr<PictureJob> Decoding;  // the body is being decoded; done after that
    bool TooSlow = false;
    char ErrorBuffer[CURL_ERROR_SIZE] = {};

    static size_t OnBody(char* data, size_t size, size_t count, void* self) {
        auto& transfer = *static_cast<Transfer*>(self);
        const size_t bytes = size * count;
        std::string& text = transfer.Request->_text;
        if (text.size() + bytes > transfer.MaxBody) {
            transfer.BodyTooLarge = true;
            return 0;  // makes curl abort with a write error
        }
        text.append(data, bytes);
        return bytes;
    }
    static size_t OnHeader(char* data, size_t size, size_t count, void* self) {
        auto& transfer = *static_cast<Transfer*>(self);
        const std::string_view line(data, size * count);
        if (line.starts_with("HTTP/")) {
            transfer.StatusLine = TrimLineEnd(line);
            transfer.Request->_headers.clear();  // a redirect's or 100-continue's headers are not the answer's
        } else if (!transfer.AllowedOrigin.empty() && StartsWithNoCase(line, "location:") && transfer.IsRedirect()) {
            // Checked before curl follows it: a request (a sign-in body with its password) must
            // never be sent on to another origin, nor from https to http.
            std::string_view location = line.substr(9);
            while (!location.empty() && (location.front() == ' ' || location.front() == '\t')) location.remove_prefix(1);
            char* current = nullptr;
            curl_easy_getinfo(transfer.Easy.get(), CURLINFO_EFFECTIVE_URL, &current);
            const std::string target = OriginOf(TrimLineEnd(location), current ? current : transfer.Request->Url());
            if (target != transfer.AllowedOrigin) {
                transfer.RefusedOrigin = target.empty() ? "an unreadable address" : target;
                return 0;  // ends the transfer with a write error
            }
        }
        if (const auto colon = line.find(':'); !line.starts_with("HTTP/") && colon != std::string_view::npos) {
            std::string_view value = line.substr(colon + 1);
            while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
            transfer.Request->_headers.emplace_back(std::string(line.substr(0, colon)), TrimLineEnd(value));
        }
        return size * count;
    }
    // Bytes moved either way against what the minimum rate asks for by now; non-zero ends the transfer.
    static int OnProgress(void* self, curl_off_t, curl_off_t downloaded, curl_off_t, curl_off_t uploaded) {
        auto& transfer = *static_cast<Transfer*>(self);
        if (transfer.MinBytesPerSecond <= 0) return 0;
        const auto elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - transfer.Started).count() - transfer.MinRateGraceSeconds;
        if (elapsed <= 0 || static_cast<double>(downloaded + uploaded) >= elapsed * transfer.MinBytesPerSecond) return 0;
        transfer.TooSlow = true;
        return 1;
    }
    bool IsRedirect() const {
        // "HTTP/1.1 307 Temporary Redirect": the code follows the first space.
        const auto space = StatusLine.find(' ');
        return space != std::string::npos && StatusLine.size() > space + 1 && StatusLine[space + 1] == '3';
    }
};

// Defined here because the header holds the handle as void* and does not know curl's types.
void WebRequests::MultiDeleter::operator()(void* multi) const { curl_multi_cleanup(static_cast<CURLM*>(multi)); }

WebRequests::WebRequests(WebRequestSettings settings) : _settings(std::move(settings)) {
    InitCurlOnce();
    _multi.reset(curl_multi_init());
    // The object stays usable without the handle: Send queues each request as failed, and Poll()
    // still completes it.
    if (!_multi) Log::Error("WEBREQUEST Could not create the transfer handle; every request will fail");
}

WebRequests::~WebRequests() {
    for (auto& transfer : _transfers)
        if (transfer->Decoding) transfer->Decoding->Abandoned = true;
    _pictures.reset();  // waits for a decode under way, if any
    auto* multi = static_cast<CURLM*>(_multi.get());
    for (auto& transfer : _transfers) {
        if (transfer->Attached) curl_multi_remove_handle(multi, transfer->Easy.get());
        transfer->CancelAtShutDown();
    }
    if (!_transfers.empty()) Log::Info("WEBREQUEST Cancelled {0} requests at shut-down", _transfers.size());
    _transfers.clear();  // easy handles before the multi handle
}

// ---------------------------------------------------------------- [SECTION] starting requests
std::shared_ptr<WebRequest> WebRequests::Get(std::string url, WebHeaders headers, WebCallback onDone) {
    // The braces fill WebRequestOptions in declaration order, so a field inserted among the first
    // six would shift the values here and in the two methods below. Later fields keep their
    // defaults: redirects are followed within the request's own origin.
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
    const WebRequestOptions& opts = request->_options;

    // A request that cannot even start still completes through Poll(), like every other.
    auto failAtStart = [&](std::string why) {
        transfer->Finished = true;
        transfer->Outcome = WebResult::ConnectionError;
        transfer->Error = std::move(why);
        _transfers.push_back(std::move(transfer));
        return request;
    };
    if (!_multi) return failAtStart("Web requests are unavailable");
    transfer->Easy.reset(curl_easy_init());
    if (!transfer->Easy) return failAtStart("Could not create a transfer");

    CURL* easy = transfer->Easy.get();
    curl_easy_setopt(easy, CURLOPT_URL, opts.Url.c_str());
    curl_easy_setopt(easy, CURLOPT_PRIVATE, transfer.get());
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->ErrorBuffer);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, opts.FollowRedirects ? 1L : 0L);
    if (opts.FollowRedirects) {
        transfer->AllowedOrigin = OriginOf(opts.RedirectOrigin.empty() ? opts.Url : opts.RedirectOrigin);
        if (transfer->AllowedOrigin.empty()) return failAtStart("Unreadable address: " + MaskCredentials(opts.Url));
    }
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, static_cast<long>(_settings.MaxRedirects));
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(_settings.ConnectTimeoutMs));
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, static_cast<long>(_settings.LowSpeedLimitBytes));
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, static_cast<long>(transfer->StallSeconds));
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &Transfer::OnProgress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, transfer.get());
    if (opts.TimeoutMs > 0) curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(opts.TimeoutMs));
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!_settings.CaBundlePath.empty()) curl_easy_setopt(easy, CURLOPT_CAINFO, _settings.CaBundlePath.c_str());
    curl_easy_setopt(easy, CURLOPT_USERAGENT, _settings.UserAgent.c_str());
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");  // whatever curl can decompress
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::OnBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer.get());
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Transfer::OnHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, transfer.get());
    if (opts.Method == WebMethod::Post) {
        // The body lives in the request's options, which outlive the transfer.
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(opts.Body.size()));
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, opts.Body.data());
    }
    curl_slist* headers = nullptr;
    for (const auto& [name, value] : opts.Headers) {
        const std::string line = value.empty() ? name + ";" : name + ": " + value;  // ";" sends an empty value
        curl_slist* grown = curl_slist_append(headers, line.c_str());
        if (!grown) {
            curl_slist_free_all(headers);
            return failAtStart("Could not build the request headers");
        }
        headers = grown;
    }
    if (opts.Method == WebMethod::Post) {
        // Servers that ignore "Expect: 100-continue" would cost every large POST a one-second wait.
        curl_slist* grown = curl_slist_append(headers, "Expect:");
        if (grown) headers = grown;
    }
    transfer->Headers.reset(headers);
    if (headers) curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);

    const CURLMcode added = curl_multi_add_handle(static_cast<CURLM*>(_multi.get()), easy);
    if (added != CURLM_OK) return failAtStart(std::string("Could not start the transfer: ") + curl_multi_strerror(added));
    transfer->Attached = true;
    _transfers.push_back(std::move(transfer));
    return request;
}

// ---------------------------------------------------------------- [SECTION] polling and completion
void WebRequests::Poll() {
    if (_polling) {
        Log::Error("WEBREQUEST Poll() called from inside a completion callback; ignored");
        return;
    }
    _polling = true;
    auto* multi = static_cast<CURLM*>(_multi.get());
    if (multi) {
        int running = 0;
        curl_multi_perform(multi, &running);
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
            if (message->msg != CURLMSG_DONE) continue;
            Transfer* transfer = nullptr;
            curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &transfer);
            if (!transfer) continue;
            Finish(*transfer, message->data.result);
            if (transfer->Decoding) {  // curl is done with it
                curl_multi_remove_handle(multi, transfer->Easy.get());
                transfer->Attached = false;
            }
        }
    }
    for (auto& transfer : _transfers)
        if (transfer->Decoding && transfer->Decoding->Done) Decoded(*transfer);

    const auto done = TakeDeliverable(_transfers, _settings.MaxTextBytesPerPoll, [](Transfer& transfer) {
        if (transfer.Decoding) transfer.Decoding->Abandoned = true;
    });
    for (auto& transfer : done) {
        if (transfer->Attached) {
            curl_multi_remove_handle(multi, transfer->Easy.get());
            transfer->Attached = false;
        }
    }
    for (auto& transfer : done) transfer->Deliver();
    _polling = false;
}

void WebRequests::Finish(Transfer& transfer, int curlCode) {
    WebRequest& request = *transfer.Request;
    long status = 0;
    curl_easy_getinfo(transfer.Easy.get(), CURLINFO_RESPONSE_CODE, &status);
    request._statusCode = status;
    transfer.Finished = true;  // unless a picture is still to be decoded, below

    const auto code = static_cast<CURLcode>(curlCode);
    if (!transfer.RefusedOrigin.empty()) {
        transfer.Outcome = WebResult::ProtocolError;
        transfer.Error = "Redirect to " + transfer.RefusedOrigin + " refused: only " + transfer.AllowedOrigin + " is followed";
    } else if (transfer.TooSlow) {
        transfer.Outcome = WebResult::ConnectionError;
        request._stalled = true;
        transfer.Error = transfer.TooSlowText();
    } else if (transfer.BodyTooLarge) {
        transfer.Outcome = WebResult::DataProcessingError;
        transfer.Error = transfer.BodyTooLargeText();
    } else if (code != CURLE_OK) {
        transfer.Outcome = WebResult::ConnectionError;
        request._stalled = code == CURLE_OPERATION_TIMEDOUT;
        curl_off_t elapsedUs = 0;
        curl_easy_getinfo(transfer.Easy.get(), CURLINFO_TOTAL_TIME_T, &elapsedUs);
        const int deadlineMs = request._options.TimeoutMs;
        // curl says "timed out" for the stall and the connection limits too; the request's own
        // deadline is told apart by the time spent (curl measures from a moment a little later).
        if (request._stalled && deadlineMs > 0 && elapsedUs / 1000 + 10 >= deadlineMs) {
            transfer.Error = WebTransferRecord::TimeoutText(deadlineMs);
        } else {
            transfer.Error = curl_easy_strerror(code);
            if (transfer.ErrorBuffer[0] != '\0') transfer.Error += std::string(": ") + TrimLineEnd(transfer.ErrorBuffer);
        }
    } else if (status >= 400) {
        transfer.Outcome = WebResult::ProtocolError;
        transfer.Error = transfer.StatusLine.empty() ? "HTTP " + std::to_string(status) : transfer.StatusLine;
    } else if (request._options.Response == WebBody::Picture) {
        auto job = std::make_shared<PictureJob>();
        job->Bytes = std::move(request._text);
        job->FitSide = request._options.FitPictureSide;
        transfer.Decoding = job;
        transfer.Finished = false;
        if (!_pictures) _pictures = std::make_unique<PictureWorker>();
        _pictures->Add(std::move(job));
    } else {
        transfer.Outcome = WebResult::Success;
    }
}

void WebRequests::Decoded(Transfer& transfer) {
    PictureJob& job = *transfer.Decoding;
    WebRequest& request = *transfer.Request;
    request._text = std::move(job.Bytes);
    if (job.Succeeded) {
        transfer.Outcome = WebResult::Success;
        request._picture = std::move(job.Picture);
    } else {
        transfer.Outcome = WebResult::DataProcessingError;
        transfer.Error = std::move(job.Error);
    }
    transfer.Decoding.reset();
    transfer.Finished = true;
}

}  // namespace tilvo::engine
