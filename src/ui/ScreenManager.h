// The stack of full-screen menus. The screens arrive with the interface work; until then the
// requests are recorded so that the game's calls can be checked.
#pragma once

#include "engine/scene/Component.h"

#include <string>
#include <vector>

namespace tilvo {

class ScreenManager : public engine::Component {
public:
    void PushMainMenu() { _requests.push_back("PushMainMenu"); }
    void PushSelection2() { _requests.push_back("PushSelection2"); }
    void PushGameOver() { _requests.push_back("PushGameOver"); }
    void Pop() { _requests.push_back("Pop"); }

    const std::vector<std::string>& Requests() const { return _requests; }

private:
    std::vector<std::string> _requests;
};

}  // namespace tilvo
