// The account's state and whether the device reaches the internet, as text that is also put on
// the clipboard so a player can paste it into a message to support.
#pragma once

#include "BuildSettings.h"
#include "engine/scene/Routine.h"
#include "engine/ui/TextLabel.h"
#include "ui/BaseScreen.h"

#include <string>

namespace tilvo {

class DebugScreen : public BaseScreen {
public:
    engine::TextLabel* DebugText = nullptr;  // authored

    // The always-reachable address the connection check asks; the build's probe URL unless the
    // run's settings point the game elsewhere.
    static inline std::string URL = build::ProbeUrl;

    std::string ClassName() const override { return "DebugScreen"; }
    void PrePush() override;

    // The account lines of the account save, then `extraMessage`; shown and copied.
    void UpdateDebugText(const std::string& extraMessage);

private:
    engine::Routine CheckConnection();
};

}  // namespace tilvo
