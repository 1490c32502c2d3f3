// The comfort options (reduced motion, larger text, high-contrast piece backs, fullscreen) in a small JSON
// file of their own in the config folder, "comfort.json", so the save records keep their layout,
// with the first game's coach marks the player has done (each is shown until then, once).
// A missing file means all off; a damaged one too, with a warning. Each writer changes only its
// own fields of what is on disk (Update), so the options and the coach marks never undo each other.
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
    bool turnHintDone = false;  // the player has turned the board: "Drag to turn the cube" is not shown again
    bool pairHintDone = false;  // the player has tapped two pieces: "Tap two pieces to find a pair" neither

    static std::filesystem::path PathIn(const std::filesystem::path& folder) { return folder / FileName; }
    static ComfortSettings Load(const std::filesystem::path& folder);
    bool Save(const std::filesystem::path& folder) const;  // false (with an error line) when it cannot be written
    // Reads the file, changes what `change` changes, writes it back; false when it cannot be written.
    template <typename Change>
    static bool Update(const std::filesystem::path& folder, Change change) {
        ComfortSettings stored = Load(folder);
        change(stored);
        return stored.Save(folder);
    }

    bool operator==(const ComfortSettings&) const = default;
};

}  // namespace tilvo
