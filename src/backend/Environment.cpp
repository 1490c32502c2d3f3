/*
 * Builds a new DeviceEnvironment on each request from build constants, live screen values,
 * operating-system queries and two facts set from outside. SetOpenUrl and SetRefreshRate store
 * those two in static members, so they must run before GetEnvironment or Dump for their values to
 * appear. The device helpers fall back to "Unknown" when the system gives no answer. The link,
 * model and host name have no natural length limit, so they pass through Bounded on the way in.
 * Dump logs the same record and adds the data paths, the download host and the safe area's corners
 * and centre.
 */
#include "backend/Environment.h"

#include "BuildSettings.h"
#include "engine/core/Log.h"
#include "engine/core/Screen.h"
#include "engine/services/ServiceUrls.h"
#include "persistence/SaveManager.h"

#include <fmt/format.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace tilvo {

using engine::Log;
using engine::Screen;

namespace {

// The screen less the device's insets (notch, rounded corners, home bar), origin at the bottom left.
struct SafeRect {
    float x = 0, y = 0, width = 0, height = 0;
};
SafeRect SafeArea() {
    const engine::ScreenArea area = Screen::SafeArea();
    return {static_cast<float>(area.x), static_cast<float>(area.y), static_cast<float>(area.width), static_cast<float>(area.height)};
}

// `text` cut to at most `limit` bytes without splitting a UTF-8 character.
std::string Bounded(std::string text, std::size_t limit) {
    if (text.size() <= limit) return text;
    // Since the text is longer than the limit, text[end] exists and is the first byte to go. While
    // it is a continuation byte (10xxxxxx), the cut would fall inside a character, so it moves
    // back. With limit 4, "abcé" (5 bytes) has the second byte of "é" at index 4; end steps to 3
    // and "abc" remains.
    std::size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    text.resize(end);
    return text;
}

// A square screen counts as landscape.
std::string OrientationName() { return Screen::Height() > Screen::Width() ? "Portrait" : "LandscapeLeft"; }

std::string DataPath() {
    std::error_code ec;
    // On Linux this link names the running executable; where it can't be read, the working
    // directory stands in.
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::current_path(ec).string() : exe.parent_path().string();
}

std::string DeviceModel() {
    std::ifstream in("/sys/devices/virtual/dmi/id/product_name");
    std::string model;
    if (in) std::getline(in, model);
    while (!model.empty() && (model.back() == ' ' || model.back() == '\r')) model.pop_back();
    return model.empty() ? "Unknown" : model;
}

std::string DeviceName() {
    std::array<char, 256> name{};
    // The last byte of the zeroed array is never offered to gethostname, so the name stays
    // terminated even if it is cut short.
    if (gethostname(name.data(), name.size() - 1) != 0) return "Unknown";
    return name.data();
}

}  // namespace

Environment& Environment::Current() {
    static Environment environment;
    return environment;
}

std::string Environment::AppVersion() { return build::Version; }

std::string Environment::PlatformName() {
#if defined(__ANDROID__)
    return "Android";
#elif defined(__APPLE__)
    return "IPhonePlayer";
#elif defined(_WIN32)
    return "WindowsPlayer";
#else
    return "LinuxPlayer";
#endif
}

void Environment::SetOpenUrl(std::string url) {
    if (url.size() > MAX_FIELD_LENGTH) Log::Warning("ENVIRONMENT The link the app was opened with is {0} bytes long; kept its first {1}", url.size(), MAX_FIELD_LENGTH);
    _openUrl = Bounded(std::move(url), MAX_FIELD_LENGTH);
}
void Environment::SetRefreshRate(int hertz) { _refreshRate = hertz; }

DeviceEnvironment Environment::GetEnvironment() const {
    DeviceEnvironment env;
    env.version = AppVersion();
    env.deeplink = _openUrl;
    env.platform = PlatformName();
    env.deviceModel = Bounded(DeviceModel(), MAX_FIELD_LENGTH);
    env.deviceName = Bounded(DeviceName(), MAX_FIELD_LENGTH);
    env.resolution = fmt::format("{} x {}", Screen::Width(), Screen::Height());
    if (_refreshRate > 0) env.resolution += fmt::format(" @ {}Hz", _refreshRate);
    env.orientation = OrientationName();
    const SafeRect area = SafeArea();
    env.safearea = fmt::format("(x:{:.2f}, y:{:.2f}, width:{:.2f}, height:{:.2f})", area.x, area.y, area.width, area.height);
    return env;
}

void Environment::Dump() const {
    const DeviceEnvironment env = GetEnvironment();
    const SafeRect area = SafeArea();
    Log::InfoText("ENVIRONMENT");
    Log::InfoText("Version: " + env.version);
    Log::InfoText("URL: " + env.deeplink);
    Log::InfoText("Data: " + DataPath());
    Log::InfoText("Persistent: " + SaveManager::GetDataFolder().string());
    // Built-in assets are compiled into the binary; asset groups come from the download host.
    Log::InfoText("Streaming: " + DataPath());
    Log::InfoText("Addresseables: " + engine::ServiceUrls::Current().DownloadHost + "/groups");
    Log::Info("Platform: {0}", env.platform);
    Log::Info("Resolution: {0}", env.resolution);
    Log::Info("Orientation: {0}", env.orientation);
    Log::Info("Dimensions: {0}x{1}", Screen::Width(), Screen::Height());
    Log::Info("SafeArea wh: {0}x{1}", area.width, area.height);
    Log::Info("SafeArea pos: {0}x{1}", area.x, area.y);
    Log::Info("SafeArea min: {0}x{1}", area.x, area.y);
    // The origin is the bottom left, so this is the top right corner: a full 1280 by 720 area
    // gives 1280x720, and the centre 640x360.
    Log::Info("SafeArea max: {0}x{1}", area.x + area.width, area.y + area.height);
    Log::Info("SafeArea center: {0}x{1}", area.x + area.width / 2, area.y + area.height / 2);
}

}  // namespace tilvo
