// Where the game's outside services are: the backend, the download host, the remote
// configuration, the analytics endpoint and the reachability probe. The build's settings by
// default; a run pointed at another backend (tilvo --backend URL) registers its own set, in
// which everything follows that backend the way a default build follows TILVO_BACKEND_URL.
#pragma once

#include <string>

namespace tilvo::engine {

struct ServiceUrls {
    std::string Backend;
    std::string DownloadHost;
    std::string Config;
    std::string AnalyticsEndpoint;
    std::string Probe;

    static ServiceUrls Build();                            // the build's settings
    static ServiceUrls ForBackend(std::string backend);    // all from one backend base URL
    static const ServiceUrls& Current();                   // the registered set (Services), else Build()
};

}  // namespace tilvo::engine
