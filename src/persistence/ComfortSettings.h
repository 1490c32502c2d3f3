// The comfort options (reduced motion, larger text, high-contrast piece backs, fullscreen) in a small JSON
// file of their own in the config folder, "comfort.json", so the save records keep their layout.
// A missing file means all off; a damaged one too, with a warning.
#pragma once

#include <filesystem>

namespace tilvo {

class ComfortSettings {
public:
    static constexpr const char* FileName = "comfort.json";
    static constexpr float LargerTextFactor = 1.3f;

    bool reducedMotion = false;
    bool largerText = false;
    bool highContrastBacks = false;
    bool fullscreen = false;  // the window fills the display (F11, Alt+Enter, --fullscreen)

    static std::filesystem::path PathIn(const std::filesystem::path& folder) { return folder / FileName; }
    static ComfortSettings Load(const std::filesystem::path& folder);
    bool Save(const std::filesystem::path& folder) const;  // false (with an error line) when it cannot be written

    bool operator==(const ComfortSettings&) const = default;
};

}  // namespace tilvo
