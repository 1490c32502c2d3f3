/*
 * Merges two sources into one theme record: the local asset gives the count, texture and
 * downloaded flag, the server list gives the texts and the listed flag.
 */
#include "assets/ThemeData.h"

#include "engine/core/Log.h"
#include "assets/ThemeSO.h"

namespace tilvo {

using engine::Log;

// Takes AssetName, not the asset's Name, as the record's name.
ThemeData::ThemeData(const ThemeSO& asset)
    : themeId(asset.ThemeId),
      name(asset.AssetName),
      description(asset.Description),
      pictureCount(asset.PictureCount()),
      downloaded(true),
      inServerList(false),
      thumbnailTexture(asset.Thumbnail) {}

// Leaves the name and description alone, so texts from the server survive.
void ThemeData::Update(const ThemeSO& asset) {
    Log::InfoText(themeId + " Updating from SO...");
    pictureCount = asset.PictureCount();
    thumbnailTexture = asset.Thumbnail;
    downloaded = true;
}

// Does not touch the downloaded flag or the texture, which come from the asset.
void ThemeData::UpdateFromServer(const std::string& newName, const std::string& newDescription, const std::string& newThumbnail,
                                 const std::string& newLabel, std::int32_t newPictureCount) {
    Log::InfoText(themeId + " Updating from server...");
    name = newName;
    description = newDescription;
    thumbnail = newThumbnail;
    label = newLabel;
    if (pictureCount == 0) pictureCount = newPictureCount;  // the asset's own count, once known, wins
    inServerList = true;
}

void ThemeData::Dump() const { Log::Info("{0}/{1}/{2}/{3}", themeId, name, label, pictureCount); }

}  // namespace tilvo
