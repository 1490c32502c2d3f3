/*
 * Resolves the content and font folders from the binary's own location: an installed tree wins
 * when its content folder exists, otherwise the build tree's path is returned without checking
 * that it exists. The answer is computed once per process and kept.
 */
#include "app/InstallLayout.h"

#include "BuildSettings.h"

#include <SDL.h>

#include <system_error>

namespace tilvo {

namespace fs = std::filesystem;

InstallLayout InstallLayout::Find(const fs::path& binaryFolder) {
    std::error_code ec;
    const fs::path installed = (binaryFolder / build::InstalledDataFromBinary).lexically_normal();
    if (fs::is_directory(installed / "content", ec)) {
        InstallLayout layout{installed / "content", {}};
        if (fs::is_regular_file(installed / "fonts" / "DejaVuSans.ttf", ec)) layout.fonts = installed / "fonts";
        return layout;
    }
    return {(binaryFolder / build::BuildContentFromBinary).lexically_normal(), {}};
}

const InstallLayout& InstallLayout::ForThisBinary() {
    static const InstallLayout layout = Find(BinaryFolder());
    return layout;
}

fs::path InstallLayout::BinaryFolder() {
    // SDL asks the system for the running binary (/proc/self/exe on Linux), not the start folder.
    char* base = SDL_GetBasePath();
    // An empty folder makes Find's paths relative to the working directory.
    if (!base) return {};
    fs::path folder(base);
    SDL_free(base);
    return folder;
}

}  // namespace tilvo
