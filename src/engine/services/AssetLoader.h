// Loads asset groups by label. The "builtin" group comes from the installed content folder
// ("<root>/themes/builtin/index.json", each listed asset folder with its manifest "theme.json"
// and the pictures it names). Any other label is a downloadable group of the download host:
//
//   GET <host>/groups/<label>          the group's manifest.json as the content tool wrote it:
//                                      {"label", "themes", "files": [{"path", "size", "sha256"}]}
//   GET <host>/groups/<label>/<path>   one file of it, laid out as in the content folder
// (docs/content-groups.md has the format and the limits; engine/groups/GroupFormat reads it).
//
// A downloaded group is verified whole (sizes, SHA-256 digests, safe paths, PNG pictures within
// the limits) before anything of it is kept, written to the cache under its own version folder and
// committed by one atomic write of "<cache>/<label>/group.json"; later starts ask with the stored
// ETag (an unchanged group costs one small request) and play the cached copy, also offline. A
// hostile or broken group is refused with one log line and changes nothing: the cached copy, if
// any, is loaded instead, and the group is asked for again at the next start; a version refused
// for what it holds is remembered ("<cache>/<label>/refused.json") and not downloaded again.
// Cache files are read as saves are (a regular file of its listed size, opened without blocking);
// a cached group that fails any check is removed whole and downloaded afresh at the next start.
//
// Files are read, verified and decoded on a worker thread; each asset is reported on the main
// thread, in the group's order, from the scene's frame hook. A label with no group reports no
// asset. Where a load stands (GroupProgress) is reported from the same hook: as it moves on, and
// once at its end, after its last asset.
#pragma once

#include "engine/core/Image.h"
#include "engine/groups/GroupFormat.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace tilvo::engine {

class Scene;
class WebRequest;
class WebRequests;

// A theme picture as its file holds it: checked to decode, kept encoded (a tenth of its pixels'
// size) until a board draws it. A picture of the installed content is not kept at all but read
// from its file again when drawn: that folder does not change under a running game, while a
// downloaded group's folder may be replaced by a newer version.
struct EncodedPicture {
    std::shared_ptr<const std::string> Bytes;  // null: read from File
    std::filesystem::path File;
    int Width = 0, Height = 0;
    Image Decode() const;  // empty when the bytes cannot be read or do not decode
};

struct LoadedAsset {
    std::string Label;
    std::string Name;                 // the asset's folder (its object name)
    nlohmann::json Manifest;          // theme.json as written by the content build
    std::vector<EncodedPicture> Pictures;  // in the manifest's order
    Image Thumbnail;
};

// Where one LoadLabel call stands. A download counts the bytes of the manifest's files, those
// the cache already holds as done; Loading is reading, verifying and decoding what is here.
struct GroupProgress {
    enum class Stages { Downloading, Loading, Done, Failed };
    std::string Label;
    Stages Stage = Stages::Loading;
    std::size_t BytesDone = 0;
    std::size_t BytesTotal = 0;  // 0 until the manifest has come
    int Assets = 0;              // delivered so far; Done has at least one, Failed none
    bool Unreachable = false;    // the host could not be reached (rather than refused the group)
    float Fraction() const;      // of the whole load, 0..1: the download, then 1 once loading
};

// What a downloaded group may be (the group format's limits) and how it is fetched.
struct AssetDownloadLimits : GroupLimits {
    int StallSeconds = 20;  // no byte for this long ends a download
    int Parallel = 6;       // file downloads in flight per group
};

struct AssetLoaderSettings {
    std::filesystem::path ContentRoot;  // installed content: the "builtin" group
    std::string DownloadHost;           // base URL of the other groups; empty: none downloaded
    std::filesystem::path CacheRoot;    // downloaded groups; empty: every label from ContentRoot
    AssetDownloadLimits Limits{};
};

class AssetLoader {
public:
    using OnAsset = std::function<void(LoadedAsset&)>;
    using OnProgress = std::function<void(const GroupProgress&)>;
    static constexpr std::string_view BUILTIN_LABEL = "builtin";

    AssetLoader(Scene& scene, std::filesystem::path contentRoot);  // every label from the content folder
    AssetLoader(Scene& scene, AssetLoaderSettings settings);       // registers the hook and Services
    ~AssetLoader();  // cancels downloads, waits for loads in progress; their assets are dropped
    AssetLoader(const AssetLoader&) = delete;
    AssetLoader& operator=(const AssetLoader&) = delete;

    static AssetLoader* Current();

    void LoadLabel(const std::string& label, OnAsset onAsset, OnProgress onProgress = {});
    bool Busy() const;  // a download or load runs, or assets or reports wait for delivery
    bool Loading(const std::string& label) const;  // the same for one label: its last report is still to come
    const std::filesystem::path& ContentRoot() const { return _settings.ContentRoot; }

private:
    struct Load;
    struct Fetch;
    struct CachedGroup;
    struct Progress;

    void Deliver();
    static void Run(Load& load);
    void StartLoad(std::unique_ptr<Load> load);
    void LoadFromFolder(const std::string& label, OnAsset onAsset, std::shared_ptr<Progress> progress, std::filesystem::path folder);
    bool LoadCached(const std::shared_ptr<Fetch>& fetch);

    void StartFetch(const std::string& label, OnAsset onAsset, std::shared_ptr<Progress> progress);
    void Report(const std::shared_ptr<Progress>& progress);  // to be delivered at the next frame hook
    void Ended(const std::shared_ptr<Progress>& progress);   // a load or fetch ended with what it delivered
    void RequestManifest(const std::shared_ptr<Fetch>& fetch, const std::string& url, int hops);
    void OnManifest(const std::shared_ptr<Fetch>& fetch, const WebRequest& request, int hops);
    void RequestNextFiles(const std::shared_ptr<Fetch>& fetch);
    void RequestFile(const std::shared_ptr<Fetch>& fetch, const std::string& path, const std::string& url, int hops);
    void OnFile(const std::shared_ptr<Fetch>& fetch, const std::string& path, const WebRequest& request, int hops);
    bool FollowOrRefuse(const std::shared_ptr<Fetch>& fetch, const WebRequest& request, int hops, std::string& next);
    bool Failed(const std::shared_ptr<Fetch>& fetch, const WebRequest& request, const std::string& what, const std::string& tooLarge);
    // `ofTheVersion`: the refusal is the downloaded version's own (its manifest or files), kept for later starts.
    void Refuse(const std::shared_ptr<Fetch>& fetch, const std::string& reason, bool ofTheVersion = false);
    void Commit(const std::shared_ptr<Fetch>& fetch);
    void EndFetch(const std::shared_ptr<Fetch>& fetch);

    Scene* _scene;
    AssetLoaderSettings _settings;
    int _hook = 0;
    std::vector<std::unique_ptr<Load>> _loads;
    std::vector<std::shared_ptr<Fetch>> _fetches;
    std::vector<std::shared_ptr<Progress>> _reports;  // changed since the last delivery
};

}  // namespace tilvo::engine
