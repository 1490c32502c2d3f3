// The options' behaviour without a screen: a stand-alone component that fills the same
// controls from the settings at start-up and saves them the same way. The game pushes the
// options screen instead; this serves scenes that have the controls but no screen stack.
#pragma once

#include "engine/scene/Component.h"
#include "screens/OptionsControls.h"

namespace tilvo {

class IdentityManager;

class OptionsManager : public engine::Component, public OptionsControls {
public:
    IdentityManager* identityManager = nullptr;  // authored; not used

protected:
    void Start() override { InitSettings(*this); }
};

}  // namespace tilvo
