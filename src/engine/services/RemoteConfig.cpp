/*
 * Turns a fetched or cached JSON document into the values that the typed getters read.
 * FetchConfigs sends the request, OnFetched takes the answer, and both a success and a failure end
 * in Complete, which settles the origin and the id before it calls the listeners. Downloads and
 * the cache copy go through the same Adopt, so both meet the same checks. The getters look a key
 * up through Find and give the caller's default when it is absent or has another JSON type.
 */
#include "engine/services/RemoteConfig.h"

#include "engine/core/Credentials.h"
#include "engine/core/JsonDepth.h"
#include "engine/core/Log.h"
#include "engine/core/PercentEncoding.h"
#include "engine/serialization/AtomicFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <limits>
#include <system_error>

namespace tilvo::engine {

namespace {
// Both attribute lists are appended to one string, and the separator depends on what is already
// there: user {level: 7} and app {build: 2} give "user.level=7&app.build=2".
void AppendQuery(std::string& query, std::string_view prefix, const ConfigAttributes& attributes) {
    for (const auto& [name, value] : attributes) {
        if (!query.empty()) query += '&';
        query += PercentEncode(std::string(prefix) + name) + "=" + PercentEncode(value);
    }
}

// Write to a sibling temp file, flush it to the disk, then rename over the copy: a crash leaves
// either the old copy or the new one, never half a document.
bool WriteFileAtomically(const std::filesystem::path& path, const std::string& text, std::string& error) {
    std::error_code ec;
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
    if (ec) {
        error = ec.message();
        return false;
    }
    const std::filesystem::path temp = path.string() + ".tmp";
    // O_TRUNC drops what an interrupted earlier write may have left in the temp file; mode 0600
    // keeps a new one to its owner.
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = std::error_code(errno, std::generic_category()).message();
        return false;
    }
    std::size_t written = 0;
    // write may take only part of the text, so the loop goes on from `written`; a signal that
    // interrupts it is no failure.
    while (written < text.size()) {
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        written += static_cast<std::size_t>(n);
    }
    const bool synced = written == text.size() && ::fsync(fd) == 0;
    // Saved at once, since close may change errno before the message is made.
    const int savedErrno = errno;
    ::close(fd);
    if (!synced) {
        error = std::error_code(savedErrno, std::generic_category()).message();
        std::filesystem::remove(temp, ec);
        return false;
    }
    std::filesystem::rename(temp, path, ec);
    if (ec) {
        // The message is taken first because the removal below reuses `ec`.
        error = ec.message();
        std::filesystem::remove(temp, ec);
        return false;
    }
    return true;
}
}  // namespace

RemoteConfig::RemoteConfig(WebRequests& web, RemoteConfigSettings settings) : _web(web), _settings(std::move(settings)) {}

RemoteConfig::~RemoteConfig() {
    // The request's callback holds `this`, so it must not run once the object is gone.
    if (_request) _request->Cancel();
}

bool RemoteConfig::IsFetching() const { return _request && !_request->IsDone(); }

void RemoteConfig::FetchConfigs(const ConfigAttributes& userAttributes, const ConfigAttributes& appAttributes) {
    if (IsFetching()) {
        Log::Info("REMOTECONFIG A fetch is already running");
        return;
    }
    // Only the status changes here: Origin() and AssignmentId() go on describing the values in use
    // until Complete replaces the response.
    _response.Status = ConfigRequestStatus::Pending;
    if (_settings.Url.empty()) {
        // No request is made, so the listeners run before FetchConfigs returns.
        Complete(LoadCache() ? ConfigOrigin::Cached : ConfigOrigin::Default, ConfigRequestStatus::Failed, "No configuration URL");
        return;
    }
    std::string query;
    AppendQuery(query, "user.", userAttributes);
    AppendQuery(query, "app.", appAttributes);
    std::string url = _settings.Url;
    // A URL that already has a query is extended: "/config?x=1" becomes
    // "/config?x=1&user.level=7".
    if (!query.empty()) url += (url.find('?') == std::string::npos ? "?" : "&") + query;

    Log::InfoText("REMOTECONFIG Fetching " + MaskCredentials(url));
    WebRequestOptions options;
    options.Url = std::move(url);
    options.Headers = {{"Accept", "application/json"}};
    options.TimeoutMs = _settings.TimeoutMs;
    options.MaxBodyBytes = _settings.MaxDocumentBytes;
    _request = _web.Send(std::move(options), [this](const WebRequest& request) { OnFetched(request); });
}

void RemoteConfig::OnFetched(const WebRequest& request) {
    std::string error = request.Error();
    // `error` starts as the request's own error, and Adopt replaces it when the document arrived
    // but is refused. The cache is written only after Adopt has accepted the text, so a refused
    // document never replaces the last good copy.
    if (request.Succeeded() && Adopt(request.Text(), error)) {
        WriteCache(request.Text());
        Complete(ConfigOrigin::Remote, ConfigRequestStatus::Success, {});
        return;
    }
    Log::WarningText("REMOTECONFIG Fetch failed: " + error);
    Complete(LoadCache() ? ConfigOrigin::Cached : ConfigOrigin::Default, ConfigRequestStatus::Failed, std::move(error));
}

// Expects the values of a Cached or Remote origin to be adopted already. Default empties them,
// including any that an earlier fetch brought, so values and reported origin agree when the
// listeners read them.
void RemoteConfig::Complete(ConfigOrigin origin, ConfigRequestStatus status, std::string error) {
    if (origin == ConfigOrigin::Default) {
        _values = nlohmann::json::object();
        _assignmentId.clear();
    }
    _response = {origin, status, _assignmentId, std::move(error)};
    // A listener may unsubscribe itself or others; only those still subscribed are called.
    const auto listeners = _listeners;
    // A listener may start another fetch, which changes _response; the copy gives the remaining
    // listeners the same outcome. Listeners added during the loop are not in the snapshot and wait
    // for the next one.
    const ConfigResponse response = _response;
    for (const auto& [id, listener] : listeners) {
        const bool subscribed = std::any_of(_listeners.begin(), _listeners.end(), [id = id](const auto& entry) { return entry.first == id; });
        if (subscribed && listener) listener(response);
    }
}

// Members are assigned only after the last check, so a refused document leaves the current values
// and id as they were.
bool RemoteConfig::Adopt(std::string_view documentText, std::string& error) {
    // Copying the settings below recurses once per level.
    if (const std::string refusal = JsonRefusal(documentText); !refusal.empty()) {
        error = "The configuration is " + refusal;
        return false;
    }
    // With exceptions turned off, a syntax error comes back as a discarded value.
    const auto document = nlohmann::json::parse(documentText, nullptr, false);
    if (document.is_discarded() || !document.is_object()) {
        error = "The configuration is not a JSON object";
        return false;
    }
    const auto settings = document.find("settings");
    if (settings == document.end() || !settings->is_object()) {
        error = "The configuration has no \"settings\" object";
        return false;
    }
    const auto assignment = document.find("assignmentId");
    // An id that is not a string counts as absent and does not refuse the document.
    _assignmentId = assignment != document.end() && assignment->is_string() ? assignment->get<std::string>() : std::string();
    _values = *settings;
    return true;
}

bool RemoteConfig::LoadCache() {
    if (_settings.CacheFile.empty()) return false;
    std::error_code missing;
    // A missing copy, as on a first run, returns without a warning. symlink_status does not follow
    // links, so a dangling link counts as present and goes on to the read.
    if (!std::filesystem::exists(std::filesystem::symlink_status(_settings.CacheFile, missing))) return false;
    auto bytes = AtomicFile::Read(_settings.CacheFile, _settings.MaxDocumentBytes);
    std::string error = bytes ? std::string() : bytes.Error();
    // The view borrows the buffer held by `bytes`, which has to outlive the Adopt call.
    const std::string_view text = bytes ? std::string_view(reinterpret_cast<const char*>(bytes.Value().data()), bytes.Value().size())
                                        : std::string_view();
    if (!bytes || !Adopt(text, error)) {
        Log::WarningText("REMOTECONFIG Ignoring the cached configuration " + _settings.CacheFile.string() + ": " + error);
        return false;
    }
    Log::InfoText("REMOTECONFIG Using the cached configuration " + _settings.CacheFile.string());
    return true;
}

// A failed write costs only the copy for later runs; the fetch still completes as Remote.
void RemoteConfig::WriteCache(const std::string& documentText) const {
    if (_settings.CacheFile.empty()) return;
    std::string error;
    if (!WriteFileAtomically(_settings.CacheFile, documentText, error)) {
        Log::WarningText("REMOTECONFIG Could not write " + _settings.CacheFile.string() + ": " + error);
    }
}

// Ids count up and are not handed out again after Unsubscribe, so an old id cannot remove a newer
// listener. Listeners are called in the order they subscribed.
int RemoteConfig::Subscribe(Listener onFetchCompleted) {
    const int id = _nextListenerId++;
    _listeners.emplace_back(id, std::move(onFetchCompleted));
    return id;
}

void RemoteConfig::Unsubscribe(int id) {
    std::erase_if(_listeners, [id](const auto& entry) { return entry.first == id; });
}

// The pointer leads into _values and is valid only until the next Adopt or Complete replaces them;
// the getters copy the value out at once.
const nlohmann::json* RemoteConfig::Find(std::string_view key) const {
    const auto it = _values.find(key);
    return it == _values.end() ? nullptr : &*it;
}

bool RemoteConfig::HasKey(std::string_view key) const { return Find(key) != nullptr; }

bool RemoteConfig::GetBool(std::string_view key, bool defaultValue) const {
    const auto* value = Find(key);
    return value && value->is_boolean() ? value->get<bool>() : defaultValue;
}

// A number outside the 32-bit range gives the default instead of being clamped: 2147483648 is one
// too large. A number written as 3.0 is a float to the parser and gives the default too.
std::int32_t RemoteConfig::GetInt(std::string_view key, std::int32_t defaultValue) const {
    const auto* value = Find(key);
    if (!value) return defaultValue;
    // Tested first because is_number_integer is also true for unsigned values:
    // 18446744073709551615 read as int64 would become -1 and pass the range check below.
    if (value->is_number_unsigned()) {
        const auto n = value->get<std::uint64_t>();
        return n <= static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()) ? static_cast<std::int32_t>(n) : defaultValue;
    }
    if (value->is_number_integer()) {
        const auto n = value->get<std::int64_t>();
        const bool fits = n >= std::numeric_limits<std::int32_t>::min() && n <= std::numeric_limits<std::int32_t>::max();
        return fits ? static_cast<std::int32_t>(n) : defaultValue;
    }
    return defaultValue;
}

float RemoteConfig::GetFloat(std::string_view key, float defaultValue) const {
    const auto* value = Find(key);
    return value && value->is_number() ? value->get<float>() : defaultValue;
}

std::string RemoteConfig::GetString(std::string_view key, std::string defaultValue) const {
    const auto* value = Find(key);
    return value && value->is_string() ? value->get<std::string>() : defaultValue;
}

// The JSON object keeps its keys sorted, so they come in that order, not in the document's.
std::vector<std::string> RemoteConfig::GetKeys() const {
    std::vector<std::string> keys;
    for (auto it = _values.begin(); it != _values.end(); ++it) keys.push_back(it.key());
    return keys;
}

}  // namespace tilvo::engine
