// Facts and requests between the game and the platform it runs on.
#pragma once

namespace tilvo::engine {

class Platform {
public:
    // Asks the platform layer to end the app after this frame (it then sends the quit notification).
    static void RequestQuit() { _quitRequested = true; }
    static bool QuitRequested() { return _quitRequested; }
    static void ClearQuitRequest() { _quitRequested = false; }

private:
    static inline bool _quitRequested = false;
};

}  // namespace tilvo::engine
