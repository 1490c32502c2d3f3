/*
 * Supplies the service addresses from the build's constants or from one base URL, with a
 * registered set taking precedence over the build's.
 */
#include "engine/services/ServiceUrls.h"

#include "BuildSettings.h"
#include "engine/core/Services.h"

namespace tilvo::engine {

ServiceUrls ServiceUrls::Build() {
    return {build::BackendUrl, build::DownloadHost, build::ConfigUrl, build::AnalyticsEndpoint, build::ProbeUrl};
}

ServiceUrls ServiceUrls::ForBackend(std::string backend) {
    // "https://host/" would otherwise give "https://host//config".
    while (!backend.empty() && backend.back() == '/') backend.pop_back();
    return {backend, backend, backend + "/config", backend + "/downloads/images/pixel.png", backend + "/health"};
}

const ServiceUrls& ServiceUrls::Current() {
    if (const auto* registered = Services::Get<ServiceUrls>()) return *registered;
    // Kept for the whole run so the returned reference stays valid; the registry is asked first on
    // each call.
    static const ServiceUrls built = Build();
    return built;
}

}  // namespace tilvo::engine
