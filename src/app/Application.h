// The game's run: window, renderer and scene; one loop that pumps input, steps the scene, and
// draws and swaps when the screen would change. A still screen costs no drawing: the loop sleeps
// on the window's events until the next step is due. With a script it steps at a fixed 1/60 s
// and exits when the script ends.
#pragma once

#include "app/AppOptions.h"

#include <memory>

namespace tilvo {

class Application {
public:
    explicit Application(AppOptions options);
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    int Run();  // the process exit code

private:
    struct State;
    AppOptions _options;
    std::unique_ptr<State> _state;
};

}  // namespace tilvo
