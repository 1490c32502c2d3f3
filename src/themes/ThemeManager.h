// The theme catalogue. Until the catalogue work lands it knows the theme assets it was given
// (the built-in group) and finds them by id.
#pragma once

#include "engine/scene/Component.h"
#include "themes/ThemeSO.h"

#include <memory>
#include <string>
#include <vector>

namespace tilvo {

class ThemeManager : public engine::Component {
public:
    void AddThemeSO(std::shared_ptr<ThemeSO> theme) { _themes.push_back(std::move(theme)); }
    // The asset with that id, or null with a warning.
    std::shared_ptr<ThemeSO> GetThemeSO(const std::string& themeId) const;
    void CollectThemes() {}
    void RetrieveThemeList() {}

private:
    std::vector<std::shared_ptr<ThemeSO>> _themes;
};

}  // namespace tilvo
