/*
 * Builds the theme list in memory and answers lookups by id from it. Load takes its items from
 * themes.json or, when that is absent, from ListFromGroups, which shapes the groups' manifests
 * into the same JSON document, so both sources pass through the same checks. Each item becomes a
 * ThemeEntry in a vector with an id-to-index map beside it, and the complete reply text is then
 * serialized from that vector. Find and ReplyText only read what Load left behind.
 */
#include "server/ThemeCatalog.h"

#include "server/ContentFolder.h"
#include "server/Reply.h"

#include "engine/groups/GroupFormat.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>

namespace tilvo::server {

namespace {
// A file that cannot be opened gives a null value and malformed JSON a discarded one. Neither is
// an object, so callers test the shape of the result instead of catching exceptions.
nlohmann::json ReadJson(const std::filesystem::path& file) {
    std::ifstream in(file);
    return in ? nlohmann::json::parse(in, nullptr, false) : nlohmann::json();
}

// Without a themes.json the list is the published groups' own: every theme of every group,
// "builtin" first, with its manifest's name and description and its thumbnail in the group.
nlohmann::json ListFromGroups(const std::filesystem::path& contentDir) {
    std::vector<std::string> labels;
    std::error_code ec;
    // With the error code a missing groups folder gives an empty iteration, not an exception. Load
    // then succeeds with no themes.
    for (const auto& entry : std::filesystem::directory_iterator(contentDir / "groups", ec)) {
        const std::string label = entry.path().filename().string();
        if (engine::GroupFormat::IsValidLabel(label) && std::filesystem::is_regular_file(entry.path() / engine::GroupFormat::INDEX, ec)) labels.push_back(label);
    }
    // Directory order is unspecified, so sorting keeps the reply the same from run to run. The !=
    // holds when exactly one side is "builtin", and that side goes first: alpha, builtin, zoo
    // becomes builtin, alpha, zoo.
    std::sort(labels.begin(), labels.end(), [](const std::string& a, const std::string& b) { return (a == "builtin") != (b == "builtin") ? a == "builtin" : a < b; });
    nlohmann::json doc{{"themes", nlohmann::json::array()}};
    for (const auto& label : labels) {
        const auto assets = engine::GroupFormat::AssetNames(ReadJson(contentDir / "groups" / label / engine::GroupFormat::INDEX));
        for (const std::string& asset : assets.value_or(std::vector<std::string>{})) {
            const std::string folder = "groups/" + label + "/" + asset;
            const auto theme = ReadJson(contentDir / folder / "theme.json");
            // Assets that are not themes are passed over silently. The themeId is copied below
            // whatever its type; Load is where a non-string one is refused.
            if (!theme.is_object() || !theme.contains("themeId") || !theme.contains("pictures") || !theme["pictures"].is_array()) continue;
            const std::string thumbnail = theme.value("thumbnail", "");
            doc["themes"].push_back({{"themeId", theme["themeId"]},
                                     {"name", theme.value("name", asset)},
                                     {"description", theme.value("description", "")},
                                     {"thumbnail", thumbnail.empty() ? "" : folder + "/" + thumbnail},
                                     {"label", label},
                                     {"pictureCount", theme["pictures"].size()}});
        }
    }
    return doc;
}
}  // namespace

ThemeCatalog ThemeCatalog::Load(const std::filesystem::path& contentDir, const std::string& publicUrl) {
    ThemeCatalog catalog;
    std::error_code ec;
    // Existence is checked apart from opening, so a themes.json that is there but unreadable stops
    // the load and does not quietly fall back to the groups.
    const bool listed = std::filesystem::exists(contentDir / "themes.json", ec);
    std::ifstream in(contentDir / "themes.json");
    if (listed && !in) throw std::runtime_error("cannot read " + (contentDir / "themes.json").string());
    // Parsing without exceptions turns a syntax error into a discarded value, which the shape
    // check on the next line rejects.
    const auto doc = listed ? nlohmann::json::parse(in, nullptr, false) : ListFromGroups(contentDir);
    if (!doc.is_object() || !doc.contains("themes") || !doc["themes"].is_array()) throw std::runtime_error("themes.json: needs a \"themes\" list");
    for (const auto& item : doc["themes"]) {
        ThemeEntry theme;
        std::string thumbnail;
        // at() makes themeId, name, label and pictureCount required, while value() lets
        // description and thumbnail be absent. A wrong type among the strings throws in either
        // case.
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
        // Ids must be unique over the whole list, so two groups publishing the same themeId also
        // end here.
        if (theme.ThemeId.empty() || catalog._byId.count(theme.ThemeId) || theme.PictureCount < 0) {
            throw std::runtime_error("themes.json: bad or repeated theme " + theme.ThemeId);
        }
        // rfind with position 0 is a prefix test. Full URLs and an empty thumbnail are kept as
        // written; anything else is taken as a path in the content folder.
        if (thumbnail.rfind("http://", 0) == 0 || thumbnail.rfind("https://", 0) == 0 || thumbnail.empty()) {
            theme.Thumbnail = thumbnail;
        } else if (ContentFolder::IsSafeRelativePath(thumbnail)) {
            theme.Thumbnail = publicUrl + std::string(ContentFolder::MOUNT) + ContentFolder::UrlPath(thumbnail);
        } else {
            throw std::runtime_error("themes.json: thumbnail path leaves the content folder: " + thumbnail);
        }
        // The size before the push is the index the new entry gets. Indexes stay right when the
        // vector reallocates or the catalog is moved, which stored pointers might not.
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

// The pointer leads into this catalog's own vector, so it must not outlive the catalog; null means
// the id is unknown.
const ThemeEntry* ThemeCatalog::Find(const std::string& themeId) const {
    auto it = _byId.find(themeId);
    return it == _byId.end() ? nullptr : &_themes[it->second];
}

}  // namespace tilvo::server
