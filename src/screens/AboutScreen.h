// The game's name, version, credits and the licences of everything it ships, as authored by the
// scene's composition; the screen itself only slides in and out.
#pragma once

#include "ui/BaseScreen.h"

namespace tilvo {

class AboutScreen : public BaseScreen {
public:
    std::string ClassName() const override { return "AboutScreen"; }
};

}  // namespace tilvo
