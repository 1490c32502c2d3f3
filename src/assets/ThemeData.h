// The catalogue's record of one theme, kept in the local save.
#pragma once

#include "engine/render/Texture.h"

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>

namespace tilvo {

class ThemeSO;

// A theme item of the backend's list (ApiData::ThemeItem). The record stays below the backend
// client, so it takes any record with the item's fields.
template <class Item>
concept ServerThemeItem = requires(const Item& item) {
    { item.themeId } -> std::convertible_to<std::string>;
    { item.thumbnail } -> std::convertible_to<std::string>;
    { item.label } -> std::convertible_to<std::string>;
    { item.pictureCount } -> std::convertible_to<std::int32_t>;
};

class ThemeData {
public:
    static constexpr std::string_view ClassName = "ThemeData";

    ThemeData() = default;
    explicit ThemeData(const ThemeSO& asset);
    template <ServerThemeItem Item>  // listed by the backend, not downloaded yet
        requires(!std::same_as<Item, ThemeData>)
    explicit ThemeData(const Item& item)
        : themeId(item.themeId), name(item.name), description(item.description), thumbnail(item.thumbnail), label(item.label),
          pictureCount(item.pictureCount), downloaded(false), inServerList(true) {}

    std::string themeId;
    std::string name;
    std::string description;
    std::string thumbnail;
    std::string label;
    std::int32_t pictureCount = 0;
    bool downloaded = false;
    bool inServerList = false;

    template <class Self, class Visit>
    static void Fields(Self& self, Visit&& field) {
        field("themeId", self.themeId);
        field("name", self.name);
        field("description", self.description);
        field("thumbnail", self.thumbnail);
        field("label", self.label);
        field("pictureCount", self.pictureCount);
        field("downloaded", self.downloaded);
        field("inServerList", self.inServerList);
    }

    void Update(const ThemeSO& asset);
    template <ServerThemeItem Item>  // the backend's texts; its picture count only while ours is 0
    void Update(const Item& item) {
        UpdateFromServer(item.name, item.description, item.thumbnail, item.label, item.pictureCount);
    }
    const engine::TexturePtr& GetThumbnailTexture() const { return thumbnailTexture; }
    void SetThumbnailTexture(engine::TexturePtr texture) { thumbnailTexture = std::move(texture); }
    void Reset() {}
    void Dump() const;

private:
    void UpdateFromServer(const std::string& newName, const std::string& newDescription, const std::string& newThumbnail,
                          const std::string& newLabel, std::int32_t newPictureCount);

    engine::TexturePtr thumbnailTexture;  // run time only; not saved
};

}  // namespace tilvo
