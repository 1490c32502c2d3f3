// Facts about the app and the device: written to the log once at start-up (Dump) and sent to the
// backend with sign-up and sign-in (GetEnvironment).
#pragma once

#include "backend/DeviceEnvironment.h"

#include <cstddef>
#include <string>

namespace tilvo {

class Environment {
public:
    static Environment& Current();

    void Dump() const;
    DeviceEnvironment GetEnvironment() const;  // the values of the moment

    static std::string AppVersion();    // the build's version text
    static std::string PlatformName();  // the engine's platform names: "Android", "IPhonePlayer", "LinuxPlayer", ...
    // Each text field is at most this long, cut at a whole character: the record travels with
    // every sign-up and sign-in, within the backend's limit for it (16 KiB).
    static constexpr std::size_t MAX_FIELD_LENGTH = 2048;

    // Set by the platform layer when the app was opened through a link, and its refresh rate.
    static void SetOpenUrl(std::string url);  // a longer link is cut to MAX_FIELD_LENGTH, with a warning
    static void SetRefreshRate(int hertz);  // 0: unknown (left out of the resolution text)

private:
    Environment() = default;
    static inline std::string _openUrl;
    static inline int _refreshRate = 0;
};

}  // namespace tilvo
