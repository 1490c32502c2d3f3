// Facts about the app and the device at one moment, sent as JSON text with every sign-up and
// sign-in so the backend knows each account's app version, platform, device and screen.
#pragma once

#include <string>
#include <string_view>

namespace tilvo {

class DeviceEnvironment {
public:
    static constexpr std::string_view ClassName = "DeviceEnvironment";
    std::string version;
    std::string deeplink;  // the URL the app was opened with; "" for a normal launch
    std::string platform;
    std::string deviceModel;
    std::string deviceName;
    std::string resolution;   // "1280 x 720", with " @ 60Hz" when the refresh rate is known
    std::string orientation;  // "Portrait" or "LandscapeLeft"
    std::string safearea;     // "(x:0.00, y:0.00, width:1280.00, height:720.00)"
    template <class Self, class Visit>
    static void Fields(Self& self, Visit&& field) {
        field("version", self.version);
        field("deeplink", self.deeplink);
        field("platform", self.platform);
        field("deviceModel", self.deviceModel);
        field("deviceName", self.deviceName);
        field("resolution", self.resolution);
        field("orientation", self.orientation);
        field("safearea", self.safearea);
    }
};

}  // namespace tilvo
