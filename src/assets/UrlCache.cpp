/*
 * Serves pictures and texts by URL from an in-memory map, downloading on the first request. A
 * request either gets its callback called at once from a finished entry, joins the callbacks of a
 * running download, or adds an entry and starts a coroutine for it. The coroutine looks its entry
 * up again after waiting, stores the result, and hands over to the report methods, which settle
 * the state before calling the waiting callbacks.
 */
#include "assets/UrlCache.h"

#include "engine/core/Credentials.h"
#include "engine/core/Log.h"
#include "engine/net/WebClient.h"

#include <utility>

namespace tilvo {

using engine::Log;

bool UrlCache::GetEntry(const std::string& url, EntryType type, Callback cb) {
    if (CacheEntry* entry = Cache.Find(url)) {
        switch (entry->state) {
            case EntryState::Error:
                Log::WarningText("URLCACHE Error for " + engine::UrlForLog(url));
                // A failure is remembered: the entry stays in Error, so later requests for this
                // URL fail here at once without another download.
                cb(true, nullptr);
                break;
            case EntryState::Retrieved: {
                Log::InfoText("URLCACHEHIT " + engine::UrlForLog(url) + " found in cache");
                // The callback gets a copy of the text, so it can request further URLs without the
                // value depending on where the map keeps the entry.
                const Value value{entry->text, entry->texture};
                cb(false, &value);
                break;
            }
            case EntryState::Retrieving:
                entry->callbacks.push_back(std::move(cb));
                break;
            default:
                Log::WarningText("URLCACHE Unexpected cache entry state for " + engine::UrlForLog(url));
                cb(true, nullptr);
                break;
        }
        return true;
    }
    Log::InfoText("URLCACHEMISS " + engine::UrlForLog(url));
    CacheEntry entry;
    entry.type = type;
    entry.state = EntryState::Retrieving;
    entry.callbacks.push_back(std::move(cb));
    // The entry must be in the map before the routine starts, because the routine finds it by URL
    // to deliver its result.
    Cache.Add(url, std::move(entry));
    if (type == EntryType::Text) {
        StartRoutine(RetrieveText(url));
    } else if (type == EntryType::Texture) {
        StartRoutine(RetrieveTexture(url));
    } else {
        Log::WarningText("URLCACHE Unexpected cache entry type for " + engine::UrlForLog(url));
    }
    return true;
}

void UrlCache::ReportSuccess(CacheEntry& entry) {
    // The state changes before the callbacks run, so one that asks for the same URL again is
    // answered from the cache instead of joining the list being emptied.
    entry.state = EntryState::Retrieved;
    // Callbacks may ask for more URLs, which adds entries: work on a copy of what is waiting.
    const auto callbacks = std::move(entry.callbacks);
    entry.callbacks.clear();
    const Value value{entry.text, entry.texture};
    for (const auto& cb : callbacks) cb(false, &value);
}

void UrlCache::ReportFailure(CacheEntry& entry) {
    entry.state = EntryState::Error;
    const auto callbacks = std::move(entry.callbacks);
    entry.callbacks.clear();
    for (const auto& cb : callbacks) cb(true, nullptr);
}

// The URL is taken by value so that the coroutine owns it across its waits; a reference could
// outlive the caller's string.
engine::Routine UrlCache::RetrieveTexture(std::string url) {
    Log::InfoText("URLCACHE Retrieving texture from " + engine::UrlForLog(url));
    engine::WebRequestOptions options;
    options.Url = url;
    options.Response = engine::WebBody::Picture;
    options.FitPictureSide = MAX_KEPT_SIDE;
    while (_picturesInFlight >= MAX_PICTURE_DOWNLOADS) co_await engine::WaitUntil{[this] { return _picturesInFlight < MAX_PICTURE_DOWNLOADS; }};
    // The loop above tests again after each wait because several waiters can wake for one free
    // slot. With six pictures, four start and two wait; when one ends the count is 3, the first
    // waiter raises it to 4 and the second waits again.
    const auto request = engine::WebClient::Send(engine::WebClient::Kind::Picture, std::move(options));
    if (!request) {
        Log::ErrorText("URLCACHE No web requests in this process");
        if (CacheEntry* entry = Cache.Find(url)) ReportFailure(*entry);
        co_return;
    }
    // Counted only once a request exists, so the early return above has no slot to give back.
    ++_picturesInFlight;
    co_await engine::WaitFor(request);
    // Released before the returns below, so a missing entry or a failed download still frees the
    // slot.
    --_picturesInFlight;
    CacheEntry* entry = Cache.Find(url);
    if (!entry) co_return;
    if (request->Succeeded()) {
        Log::Info("URLCACHE Texture retrieveid from {0}, {1} bytes", engine::UrlForLog(url), request->Text().size());
        engine::Image picture = request->TakePicture();
        // A completed request can still yield no picture, which counts as a failure.
        if (picture.Empty()) {
            Log::Error("URLCACHE Error retrieving {0}: {1}", engine::UrlForLog(url), "the body is not a picture");
            ReportFailure(*entry);
            co_return;
        }
        entry->texture = engine::Texture::Create(url, std::move(picture));
        ReportSuccess(*entry);
    } else {
        Log::ErrorText("URLCACHE " + request->Error());
        ReportFailure(*entry);
    }
}

engine::Routine UrlCache::RetrieveText(std::string url) {
    engine::WebRequestOptions options;
    options.Url = url;
    // The texts fetched by URL are short ones to show, so they take the API calls' cap.
    const auto request = engine::WebClient::Send(engine::WebClient::Kind::Api, std::move(options));
    if (!request) {
        Log::ErrorText("URLCACHE No web requests in this process");
        if (CacheEntry* entry = Cache.Find(url)) ReportFailure(*entry);
        co_return;
    }
    co_await engine::WaitFor(request);
    CacheEntry* entry = Cache.Find(url);
    if (!entry) co_return;
    if (request->Succeeded()) {
        Log::InfoText("URLCACHE Text retrieveid from " + engine::UrlForLog(url));
        entry->text = request->Text();
        ReportSuccess(*entry);
    } else {
        Log::ErrorText("URLCACHE " + request->Error());
        ReportFailure(*entry);
    }
}

}  // namespace tilvo
