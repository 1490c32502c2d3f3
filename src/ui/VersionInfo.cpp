/*
 * Builds the label text once in Start; without a label nothing happens.
 */
#include "ui/VersionInfo.h"

#include "BuildSettings.h"
#include "engine/ui/TextLabel.h"

#include <string>

namespace tilvo {

void VersionInfo::Start() {
    if (VersionText) VersionText->SetText(std::string("Version ") + build::Version);
}

}  // namespace tilvo
