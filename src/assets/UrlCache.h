// Pictures and texts fetched by URL once per run and kept in memory; requests for a URL that is
// still downloading wait on the same download. Pictures beyond the picture limits are refused from
// their header; the others are kept at most MAX_KEPT_SIDE pixels a side, since a screen shows them
// as thumbnails and avatars, and a catalogue or a leaderboard of large pictures would otherwise
// fill memory. At most MAX_PICTURE_DOWNLOADS pictures download at once (each body may be 8 MiB
// until it is decoded); the others wait their turn.
#pragma once

#include "engine/core/OrderedMap.h"
#include "engine/render/Texture.h"
#include "engine/scene/Component.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tilvo {

class UrlCache : public engine::Component {
public:
    static constexpr int MAX_KEPT_SIDE = 256;  // the size of the content's own thumbnails
    static constexpr int MAX_PICTURE_DOWNLOADS = 4;
    enum class EntryType : std::int32_t { None = 0, Text = 1, Texture = 2 };
    enum class EntryState : std::int32_t { None = 0, Retrieving = 1, Retrieved = 2, Error = 3 };

    // What a requester receives: the text of a text entry, the picture of a picture entry.
    struct Value {
        std::string text;
        engine::TexturePtr texture;
    };
    using Callback = std::function<void(bool error, const Value* value)>;  // value is null on error

    struct CacheEntry {
        EntryType type = EntryType::None;
        EntryState state = EntryState::None;
        std::vector<Callback> callbacks;
        std::string text;
        engine::TexturePtr texture;
    };

    bool GetEntry(const std::string& url, EntryType type, Callback cb);  // always true

    const CacheEntry* Find(const std::string& url) const { return Cache.Find(url); }
    std::size_t Size() const { return Cache.Size(); }

private:
    void ReportSuccess(CacheEntry& entry);
    void ReportFailure(CacheEntry& entry);
    engine::Routine RetrieveTexture(std::string url);
    engine::Routine RetrieveText(std::string url);

    engine::OrderedMap<std::string, CacheEntry> Cache;
    int _picturesInFlight = 0;
};

}  // namespace tilvo
