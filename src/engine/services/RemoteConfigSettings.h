// Where the remote configuration comes from and where its copy for the next run is kept.
#pragma once

#include "engine/services/ServiceUrls.h"

#include <cstddef>
#include <filesystem>
#include <string>

namespace tilvo::engine {

struct RemoteConfigSettings {
    std::string Url = ServiceUrls::Current().Config;  // the build's, or the backend this run was pointed at
    std::filesystem::path CacheFile;  // empty: nothing is cached
    int TimeoutMs = 3'000;            // start-up waits for the fetch, so it must end soon
    std::size_t MaxDocumentBytes = 256u << 10;  // a larger document (fetched or cached) is refused

    // The usual place of the cache copy: "remote-config.json" in the app's cache folder.
    static std::filesystem::path CacheFileIn(const std::filesystem::path& cacheFolder) { return cacheFolder / "remote-config.json"; }
};

}  // namespace tilvo::engine
