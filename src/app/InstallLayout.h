// Where the game's read-only files are, found from the folder of its own binary, so an installed
// tree runs wherever it is unpacked: <prefix>/bin/tilvo reads <prefix>/share/tilvo/content and
// <prefix>/share/tilvo/fonts. A binary in the build tree reads the build's content, found the same
// way (relative to itself), and the system's fonts.
#pragma once

#include <filesystem>

namespace tilvo {

class InstallLayout {
public:
    std::filesystem::path content;  // built content: theme asset groups, licences
    std::filesystem::path fonts;    // DejaVuSans.ttf and DejaVuSans-Bold.ttf; empty: the system's

    // The installed tree when `binaryFolder` has one next to it, otherwise the build tree's.
    static InstallLayout Find(const std::filesystem::path& binaryFolder);
    static const InstallLayout& ForThisBinary();  // Find for the running binary, once
    static std::filesystem::path BinaryFolder();  // the running binary's folder; empty when unknown
};

}  // namespace tilvo
