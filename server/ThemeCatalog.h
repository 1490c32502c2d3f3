// The theme list the server offers, read once from themes.json in the content folder, or made
// from the published asset groups when there is no themes.json.
// Thumbnail paths there are relative to the folder and become absolute URLs on the public base URL.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace tilvo::server {

struct ThemeEntry {
    std::string ThemeId;
    std::string Name;
    std::string Description;
    std::string Thumbnail;  // absolute URL
    std::string Label;
    int PictureCount = 0;
};

class ThemeCatalog {
public:
    static ThemeCatalog Load(const std::filesystem::path& contentDir, const std::string& publicUrl);  // throws on a bad file

    const ThemeEntry* Find(const std::string& themeId) const;
    const std::vector<ThemeEntry>& Themes() const { return _themes; }
    const std::string& ReplyText() const { return _replyText; }  // the whole "/themes" reply, made once

private:
    std::vector<ThemeEntry> _themes;
    std::map<std::string, size_t> _byId;
    std::string _replyText;
};

}  // namespace tilvo::server
