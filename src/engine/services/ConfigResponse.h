// The outcome of a remote-configuration fetch, as every fetch-completed listener receives it.
#pragma once

#include <string>

namespace tilvo::engine {

enum class ConfigOrigin { Default = 0, Cached = 1, Remote = 2 };  // where the values now come from
enum class ConfigRequestStatus { None = 0, Failed = 1, Success = 2, Pending = 3 };

struct ConfigResponse {
    ConfigOrigin Origin = ConfigOrigin::Default;
    ConfigRequestStatus Status = ConfigRequestStatus::None;
    std::string AssignmentId;  // of the document in use; empty for Default
    std::string Error;         // why the fetch failed; empty on success
};

}  // namespace tilvo::engine
