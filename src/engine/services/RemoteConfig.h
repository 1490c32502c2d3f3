// The engine's remote-configuration service: fetches one JSON document of keys, keeps a copy on
// disk for runs whose fetch fails, and answers typed reads with defaults.
//
// The document (served at the configuration URL, by default the backend's "/config"):
//
//   { "assignmentId": "exp-42",                      optional string; "" when absent
//     "settings": {                                  required object of key -> value
//       "default.theme": "tilvo.theme.food",         values are JSON booleans, numbers or strings
//       "feature.internal_backend": true, ... } }
//
// The fetch is a GET; the fields of the user and app attribute records travel in the query as
// "user.<field>=<value>" and "app.<field>=<value>" (none while the records are empty).
// Documents (fetched or cached) larger than the settings' MaxDocumentBytes or nested deeper than
// MaxJsonDepth (engine/core/JsonDepth.h) are refused like unreadable ones.
// Outcome: Remote when the document arrived and parsed (the copy is then rewritten); otherwise
// Cached when a readable copy from an earlier run exists (its values become readable), else
// Default (no values; every read gives its default). Listeners hear of it on the main thread,
// inside WebRequests::Poll() (or inside FetchConfigs when no request could be made).
#pragma once

#include "engine/core/Record.h"
#include "engine/net/WebRequests.h"
#include "engine/services/ConfigResponse.h"
#include "engine/services/RemoteConfigSettings.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace tilvo::engine {

using ConfigAttributes = std::vector<std::pair<std::string, std::string>>;  // field name, value as text

class RemoteConfig {
public:
    using Listener = std::function<void(const ConfigResponse&)>;

    RemoteConfig(WebRequests& web, RemoteConfigSettings settings = {});  // `web` must outlive this
    ~RemoteConfig();  // a fetch still in flight is cancelled; no listener hears of it
    RemoteConfig(const RemoteConfig&) = delete;
    RemoteConfig& operator=(const RemoteConfig&) = delete;

    template <IsRecord User, IsRecord App>
    void FetchConfigs(const User& userAttributes, const App& appAttributes) {
        FetchConfigs(AttributesOf(userAttributes), AttributesOf(appAttributes));
    }
    void FetchConfigs(const ConfigAttributes& userAttributes, const ConfigAttributes& appAttributes);  // ignored while one runs
    bool IsFetching() const;

    int Subscribe(Listener onFetchCompleted);  // returns the id for Unsubscribe
    void Unsubscribe(int id);

    ConfigOrigin Origin() const { return _response.Origin; }
    const std::string& AssignmentId() const { return _response.AssignmentId; }

    bool HasKey(std::string_view key) const;
    bool GetBool(std::string_view key, bool defaultValue = false) const;           // JSON booleans only
    std::int32_t GetInt(std::string_view key, std::int32_t defaultValue = 0) const;  // integers that fit
    float GetFloat(std::string_view key, float defaultValue = 0.0f) const;          // any JSON number
    std::string GetString(std::string_view key, std::string defaultValue = {}) const;  // JSON strings only
    std::vector<std::string> GetKeys() const;

    template <IsRecord R>
    static ConfigAttributes AttributesOf(const R& record) {
        ConfigAttributes out;
        ForEachField(record, [&out](std::string_view name, const auto& value) {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, bool>) {
                out.emplace_back(name, value ? "true" : "false");
            } else if constexpr (std::is_arithmetic_v<T>) {
                out.emplace_back(name, nlohmann::json(value).dump());
            } else if constexpr (std::is_same_v<T, std::string>) {
                out.emplace_back(name, value);
            }
        });
        return out;
    }

private:
    void OnFetched(const WebRequest& request);
    void Complete(ConfigOrigin origin, ConfigRequestStatus status, std::string error);
    bool Adopt(std::string_view documentText, std::string& error);  // the values and id of a document
    bool LoadCache();
    void WriteCache(const std::string& documentText) const;
    const nlohmann::json* Find(std::string_view key) const;

    WebRequests& _web;
    RemoteConfigSettings _settings;
    std::shared_ptr<WebRequest> _request;
    ConfigResponse _response;
    nlohmann::json _values = nlohmann::json::object();
    std::string _assignmentId;
    std::vector<std::pair<int, Listener>> _listeners;
    int _nextListenerId = 1;
};

}  // namespace tilvo::engine
