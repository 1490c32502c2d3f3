#include "app/AppOptions.h"
#include "app/Application.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <cstdio>
#include <string>
#include <vector>

namespace {
// Set before any thread starts. The GL driver's raster threads, the asset loader and the web
// requests each took an allocator arena of their own, every one holding on to what it freed; two
// arenas serve them with less resident. Blocks from 128 KB up (decoded pictures, file reads, the
// driver's buffers) are mapped from the system and go back to it when freed, instead of leaving
// holes in the heap that stay resident; glibc would otherwise raise that bound as they are freed.
// These are glibc's knobs; Android's and Apple's allocators have none of them.
void SettleAllocator() {
#if defined(__GLIBC__)
    mallopt(M_ARENA_MAX, 2);
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    mallopt(M_TRIM_THRESHOLD, 256 * 1024);
#endif
}
}  // namespace

int main(int argc, char** argv) {
    SettleAllocator();
    std::string error;
    const auto options = tilvo::AppOptions::Parse(std::vector<std::string>(argv + 1, argv + argc), error);
    if (!options) {
        std::fprintf(stderr, "tilvo: %s\n%s", error.c_str(), tilvo::AppOptions::Usage().c_str());
        return 2;
    }
    if (options->help) {
        std::fputs(tilvo::AppOptions::Usage().c_str(), stdout);
        return 0;
    }
    if (options->version) {
        std::fputs(tilvo::AppOptions::VersionText().c_str(), stdout);
        return 0;
    }
    if (options->logLevel) tilvo::engine::Log::SetStderrLevel(*options->logLevel);
    tilvo::Application app(*options);
    return app.Run();
}
