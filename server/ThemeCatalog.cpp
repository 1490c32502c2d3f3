#include "server/ThemeCatalog.h"

#include "server/ContentFolder.h"
#include "server/Reply.h"

#include <fstream>
#include <stdexcept>

namespace tilvo::server {

ThemeCatalog ThemeCatalog::Load(const std::filesystem::path& contentDir, const std::string& publicUrl) {
    ThemeCatalog catalog;
    std::ifstream in(contentDir / "themes.json");
    if (!in) throw std::runtime_error("cannot read " + (contentDir / "themes.json").string());
    const auto doc = nlohmann::json::parse(in, nullptr, false);
    if (!doc.is_object() || !doc.contains("themes") || !doc["themes"].is_array()) throw std::runtime_error("themes.json: needs a \"themes\" list");
    for (const auto& item : doc["themes"]) {
        ThemeEntry theme;
        std::string thumbnail;
        try {
            theme.ThemeId = item.at("themeId").get<std::string>();
            theme.Name = item.at("name").get<std::string>();
            theme.Description = item.value("description", "");
            thumbnail = item.value("thumbnail", "");
            theme.Label = item.at("label").get<std::string>();
            theme.PictureCount = item.at("pictureCount").get<int>();
        } catch (const nlohmann::json::exception& e) {
            throw std::runtime_error(std::string("themes.json: ") + e.what());
        }
        if (theme.ThemeId.empty() || catalog._byId.count(theme.ThemeId) || theme.PictureCount < 0) {
            throw std::runtime_error("themes.json: bad or repeated theme " + theme.ThemeId);
        }
        if (thumbnail.rfind("http://", 0) == 0 || thumbnail.rfind("https://", 0) == 0 || thumbnail.empty()) {
            theme.Thumbnail = thumbnail;
        } else if (ContentFolder::IsSafeRelativePath(thumbnail)) {
            theme.Thumbnail = publicUrl + std::string(ContentFolder::MOUNT) + thumbnail;
        } else {
            throw std::runtime_error("themes.json: thumbnail path leaves the content folder: " + thumbnail);
        }
        catalog._byId[theme.ThemeId] = catalog._themes.size();
        catalog._themes.push_back(std::move(theme));
    }
    Json reply = Reply::Success();
    reply["themes"] = Json::array();
    for (const auto& t : catalog._themes) {
        Json item;
        item["themeId"] = t.ThemeId;
        item["name"] = t.Name;
        item["description"] = t.Description;
        item["thumbnail"] = t.Thumbnail;
        item["label"] = t.Label;
        item["pictureCount"] = t.PictureCount;
        reply["themes"].push_back(std::move(item));
    }
    catalog._replyText = reply.dump();
    return catalog;
}

const ThemeEntry* ThemeCatalog::Find(const std::string& themeId) const {
    auto it = _byId.find(themeId);
    return it == _byId.end() ? nullptr : &_themes[it->second];
}

}  // namespace tilvo::server
