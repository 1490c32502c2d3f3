/*
 * Converts the six comfort flags to a small JSON object and back. Load begins with every flag off
 * and returns that at the first check that fails, so a caller learns of trouble from the log
 * alone. Save writes the same six keys Load looks up, so a key must be renamed in both.
 */
#include "persistence/ComfortSettings.h"

#include "engine/core/Log.h"
#include "engine/serialization/AtomicFile.h"

#include <nlohmann/json.hpp>

namespace tilvo {

using engine::Log;

namespace {
constexpr std::uintmax_t LargestFile = 4096;  // a few flags; anything bigger is not ours
}

ComfortSettings ComfortSettings::Load(const std::filesystem::path& folder) {
    ComfortSettings out;
    const auto path = PathIn(folder);
    std::error_code ec;
    // A missing file gives the defaults without a warning, and so does a folder of that name.
    if (!std::filesystem::is_regular_file(path, ec)) return out;
    // The size is checked before reading, so a huge file is never pulled into memory; exactly 4096
    // bytes still passes.
    if (std::filesystem::file_size(path, ec) > LargestFile || ec) {
        Log::WarningText("COMFORT " + path.string() + " is not a comfort settings file; the options start off");
        return out;
    }
    auto bytes = engine::AtomicFile::Read(path);
    if (!bytes) {
        Log::WarningText("COMFORT cannot read " + path.string() + "; the options start off");
        return out;
    }
    // The final false turns off exceptions: malformed text gives a discarded value, which the
    // object check rejects just as it does a valid array.
    const auto json = nlohmann::json::parse(bytes.Value().begin(), bytes.Value().end(), nullptr, false);
    if (!json.is_object()) {
        Log::WarningText("COMFORT " + path.string() + " is damaged; the options start off");
        return out;
    }
    // A key that is absent or not a boolean, such as 1 or "true", reads as off without spoiling
    // the other flags.
    auto flag = [&json](const char* name) {
        const auto it = json.find(name);
        return it != json.end() && it->is_boolean() && it->get<bool>();
    };
    out.reducedMotion = flag("reducedMotion");
    out.largerText = flag("largerText");
    out.highContrastBacks = flag("highContrastBacks");
    out.fullscreen = flag("fullscreen");
    out.turnHintDone = flag("turnHintDone");
    out.pairHintDone = flag("pairHintDone");
    return out;
}

bool ComfortSettings::Save(const std::filesystem::path& folder) const {
    const nlohmann::json json = {{"reducedMotion", reducedMotion}, {"largerText", largerText}, {"highContrastBacks", highContrastBacks},
                               {"fullscreen", fullscreen},   {"turnHintDone", turnHintDone},
                               {"pairHintDone", pairHintDone}};
    std::error_code ec;
    // An empty folder means the working folder, so there is nothing to create. The error code is
    // not read; the result rests on the write below.
    if (!folder.empty()) std::filesystem::create_directories(folder, ec);
    const auto written = engine::AtomicFile::Write(PathIn(folder), json.dump(1) + "\n");
    if (!written) {
        Log::ErrorText("COMFORT cannot write " + PathIn(folder).string());
        return false;
    }
    return true;
}

}  // namespace tilvo
