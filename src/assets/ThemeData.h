// The catalogue's record of one theme, kept in the local save.
#pragma once

#include "engine/render/Texture.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace tilvo {

class ThemeSO;

class ThemeData {
public:
    static constexpr std::string_view ClassName = "ThemeData";

    ThemeData() = default;
    explicit ThemeData(const ThemeSO& asset);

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
    const engine::TexturePtr& GetThumbnailTexture() const { return thumbnailTexture; }
    void SetThumbnailTexture(engine::TexturePtr texture) { thumbnailTexture = std::move(texture); }
    void Reset() {}
    void Dump() const;

private:
    engine::TexturePtr thumbnailTexture;  // run time only; not saved
};

}  // namespace tilvo
