// The command line of `tilvo`.
#pragma once

#include "engine/core/Log.h"

#include <optional>
#include <string>
#include <vector>

namespace tilvo {

struct AppOptions {
    std::string scriptFile;  // --script FILE: timed input, then exit
    std::string dataDir;     // --data-dir DIR: saves, settings and cache in one folder (empty: the XDG folders)
    int windowWidth = 1280;  // --window WxH
    int windowHeight = 720;
    std::string fontDir;     // --font-dir DIR: DejaVuSans.ttf and DejaVuSans-Bold.ttf from there (default: installed, else the system's)
    std::string contentDir;  // --content-dir DIR: built content (theme asset groups); default found from the binary (InstallLayout)
    std::string backendUrl;  // --backend URL: another backend; configuration, downloads, analytics and probe follow it
    std::string openUrl;     // --open-url URL: the tilvo:// link the game was opened with
    std::string identityProvider;  // --identity-provider URL: another Facebook (a local fake provider)
    std::string fbAppId;           // --fb-app-id ID: another Facebook app id
    bool gles = false;       // --gles: OpenGL ES 3.0 context, as on phones
    bool vsync = true;       // --no-vsync: frames are paced by the frame limiter alone
    int maxFps = -1;         // --max-fps N: the frame limiter (0 none); -1: 60, none for scripted runs
    int multisample = -1;    // --multisample N: samples per pixel (0 none); -1: 4, none on software GL
    std::optional<engine::LogLevel> logLevel;  // --log-level LEVEL: the least severe lines on stderr (none: TILVO_LOG_LEVEL, else info)
    bool fullscreen = false;  // --fullscreen: start filling the display (also remembered from the last run)
    bool help = false;
    bool version = false;     // --version

    // Null with `error` set for an unknown flag or a malformed value.
    static std::optional<AppOptions> Parse(const std::vector<std::string>& arguments, std::string& error);
    static std::string Usage();  // what this build does: the developer keys only where they are built in
    static std::string VersionText();
};

}  // namespace tilvo
