// The record of one open dialog: its kind for the log lines, its instance and the caller's
// close callback (button 0: OK or Yes, 1: No).
#pragma once

#include "engine/scene/GameObject.h"
#include "engine/scene/Handle.h"

#include <functional>
#include <string>

namespace tilvo {

class DialogData {
public:
    using OnClose = std::function<void(int button)>;

    std::string name;                       // "MessageBox" or "YesNoBox"
    engine::Handle<engine::GameObject> dialog;
    OnClose onCloseCB;                      // may be empty
};

}  // namespace tilvo
