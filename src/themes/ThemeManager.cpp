#include "themes/ThemeManager.h"

#include "engine/core/Log.h"

namespace tilvo {

std::shared_ptr<ThemeSO> ThemeManager::GetThemeSO(const std::string& themeId) const {
    for (const auto& theme : _themes)
        if (theme->ThemeId == themeId) return theme;
    engine::Log::WarningText("THEMEMGR Theme not found: " + themeId);
    return nullptr;
}

}  // namespace tilvo
