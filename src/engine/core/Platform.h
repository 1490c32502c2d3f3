// Facts and requests between the game and the platform it runs on.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tilvo::engine {

class Platform {
public:
    enum class Kind { Desktop, IPhonePlayer, Android };

    // The platform the game runs on; desktop builds report Desktop unless a test sets another.
    static Kind Current() { return _kind; }
    static bool IsIOS() { return _kind == Kind::IPhonePlayer; }
    static bool IsAndroid() { return _kind == Kind::Android; }
    static void SetForTests(Kind kind) { _kind = kind; }

    // Asks the platform layer to end the app after this frame (it then sends the quit notification).
    static void RequestQuit() { _quitRequested = true; }
    static bool QuitRequested() { return _quitRequested; }

    // Asks the platform layer to open a page in the system's browser (after this frame).
    static void OpenUrl(std::string url) { _urlsToOpen.push_back(std::move(url)); }
    static std::vector<std::string> TakeUrlsToOpen() { return std::exchange(_urlsToOpen, {}); }

    // Puts `text` on the system clipboard (the platform layer copies it after this frame).
    // CopiedText() is the last text the game copied, whether or not a platform layer took it.
    static void CopyToClipboard(std::string text) {
        _copied = text;
        _clipboardRequest = std::move(text);
    }
    static const std::string& CopiedText() { return _copied; }
    static std::optional<std::string> TakeClipboardRequest() { return std::exchange(_clipboardRequest, std::nullopt); }

private:
    static inline Kind _kind = Kind::Desktop;
    static inline bool _quitRequested = false;
    static inline std::vector<std::string> _urlsToOpen;
    static inline std::string _copied;
    static inline std::optional<std::string> _clipboardRequest;
};

}  // namespace tilvo::engine
