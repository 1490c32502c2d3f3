// [SECTION] file helpers  [SECTION] start-up and shut-down  [SECTION] loading a folder (worker)
// [SECTION] downloads  [SECTION] delivery
#include "engine/services/AssetLoader.h"

#include "engine/core/PercentEncoding.h"
#include "engine/core/WorkerThreads.h"

#include "engine/core/JsonDepth.h"
#include "engine/core/Log.h"
#include "engine/core/Services.h"
#include "engine/net/PictureDecoder.h"
#include "engine/net/WebRequests.h"
#include "engine/scene/Scene.h"
#include "engine/serialization/AtomicFile.h"
#include "engine/serialization/Sha256.h"

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <utility>

namespace tilvo::engine {

namespace fs = std::filesystem;

// ---------------------------------------------------------------- [SECTION] file helpers
namespace {

// Hops count from 0 on the first request, so redirects are followed at hops 0, 1 and 2. A further
// one arriving at hops 3 is refused, which makes at most four requests for the manifest and four
// for each file.
constexpr int MaxRedirectHops = 3;
constexpr const char* GroupRecord = "group.json";  // the cache's commit point

// Lies beside the group record, outside the version folders, so clearing old versions after a
// download leaves it in place. Removing the whole group folder takes it along.
constexpr const char* RefusedRecord = "refused.json";  // the downloaded version refused last, and why

// A cache file is read as saves are: a regular file within `maxBytes`, checked before it is opened
// and opened without blocking, so a FIFO, a device or a huge file put in its place is refused
// instead of hanging or filling memory.
bool ReadFile(const fs::path& path, std::string& bytes, std::size_t maxBytes) {
    auto read = AtomicFile::Read(path, maxBytes);
    if (!read) return false;
    bytes.assign(read.Value().begin(), read.Value().end());
    return true;
}

// Why a file could not be read: gone, or there as something that is no file of its size.
std::string Unreadable(const fs::path& folder, const std::string& relative) {
    // symlink_status does not follow links, so a dangling link counts as "unreadable", not
    // "missing". A file that is there but larger than the size asked for is "unreadable" too.
    std::error_code ec;
    return (fs::symlink_status(folder / relative, ec).type() == fs::file_type::not_found ? "missing " : "unreadable ") + relative;
}

// The group's record holds its manifest, which may be at most the manifest's limit.
std::size_t MaxRecordBytes(const GroupLimits& limits) { return 2 * limits.MaxManifestBytes + 4096; }

// Scheme, host and any port in lower case, cut at the first '/', '?' or '#' after the "://". Text
// without "://" gives an empty string, which callers must test for, since two empty origins would
// compare equal. The port is compared as written: one spelled out differs from one left off.
std::string Origin(const std::string& url) {
    const auto scheme = url.find("://");
    if (scheme == std::string::npos) return {};
    const auto end = url.find_first_of("/?#", scheme + 3);
    std::string origin = url.substr(0, end);
    std::transform(origin.begin(), origin.end(), origin.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return origin;
}

using FileList = std::map<std::string, GroupFile>;  // by path inside the group

// The manifest's file list, or why it is refused.
std::string ReadFileList(const nlohmann::json& json, const std::string& label, const AssetDownloadLimits& limits, FileList& files) {
    // An empty return means accepted. The files parameter is overwritten in both cases, so a
    // caller must drop it when a reason comes back.
    GroupManifest manifest;
    std::string why = GroupFormat::ReadManifest(json, label, limits, manifest);
    files = std::move(manifest.Files);
    return why;
}
}  // namespace

// One LoadLabel call's reports, shared by its download and the load that follows it.
struct AssetLoader::Progress {
    // May be empty; Deliver tests it before calling. Now is changed and read on the main thread
    // only; the worker never touches it.
    OnProgress Callback;
    GroupProgress Now;
    bool Pending = false;  // in _reports
};

// One folder being read, shared by the main thread and the worker in Run. Only Ready and Finished
// change on both sides, under Mutex. Deliver and Loading read the Label, Verify, Callback and
// Report fields without the lock, so these must stay unchanged once the worker has started.
struct AssetLoader::Load {
    std::string Label;
    OnAsset Callback;
    std::shared_ptr<Progress> Report;
    fs::path Folder;
    bool Verify = false;  // a downloaded group: every file read must match the manifest
    FileList Files;
    AssetDownloadLimits Limits;
    // A fresh download to write first: files by path, the version folder, the record, older versions.
    std::map<std::string, std::string> Write;
    // Set by Commit only, together with Write and Record. Loads from the content folder or of an
    // already cached version leave all three empty, and Run then skips writing.
    fs::path GroupFolder;
    std::string Record;
    std::thread Worker;
    std::mutex Mutex;
    std::vector<LoadedAsset> Ready;  // decoded, waiting for the main thread
    bool Finished = false;
    // Main thread only, so it needs no lock. It keeps a load from being erased when the worker
    // finishes between Deliver's look at it and the erase at the end of the same frame.
    bool EndReported = false;  // the worker is joined and the load's end reported
};

// What the group record on disk said at the start of a fetch: the validator to send, the version
// folder to read and the digests that show which files can be reused.
struct AssetLoader::CachedGroup {
    std::string ETag;
    std::string Version;
    FileList Files;
};

// One group's download, from the manifest request until EndFetch. The loader's list owns it;
// request callbacks hold only weak pointers and also test Over, so an answer that comes late finds
// nothing to do.
struct AssetLoader::Fetch {
    std::string Label;
    OnAsset Callback;
    std::shared_ptr<Progress> Report;
    std::unique_ptr<CachedGroup> Cached;
    std::string ManifestText;
    std::string ETag;
    std::string Version;  // of the manifest downloaded: its digest's first 16 hex digits
    std::string RefusedVersion, RefusedReason;  // a downloaded version refused at an earlier start
    FileList Files;
    std::vector<std::string> Queue;             // paths still to request
    std::map<std::string, std::string> Bytes;   // verified, by path
    std::vector<std::shared_ptr<WebRequest>> InFlight;
    // File requests sent and not yet answered. It is raised before Send and lowered first thing in
    // the callback, and Commit waits for it to reach 0 with the queue empty.
    int Pending = 0;
    bool Over = false;
};

// ---------------------------------------------------------------- [SECTION] start-up and shut-down
AssetLoader::AssetLoader(Scene& scene, fs::path contentRoot) : AssetLoader(scene, AssetLoaderSettings{.ContentRoot = std::move(contentRoot), .DownloadHost = {}, .CacheRoot = {}}) {}

AssetLoader::AssetLoader(Scene& scene, AssetLoaderSettings settings) : _scene(&scene), _settings(std::move(settings)) {
    // The hook is the one place from which assets and progress reach the callers, so neither
    // callback runs inside LoadLabel itself.
    _hook = scene.AddFrameHook(FramePhase::BeforeUpdate, [this] { Deliver(); });
    Services::Set<AssetLoader>(this);
}

// Over is set before Cancel so that a request callback which still runs returns without starting a
// load. Workers are joined before the loads they refer to are destroyed; this waits for each to
// finish its folder. Assets and reports not yet delivered are dropped.
AssetLoader::~AssetLoader() {
    for (auto& fetch : _fetches) {
        fetch->Over = true;
        for (auto& request : fetch->InFlight) request->Cancel();
    }
    for (auto& load : _loads)
        if (load->Worker.joinable()) load->Worker.join();
    _scene->RemoveFrameHook(_hook);
    Services::Clear<AssetLoader>(this);
}

AssetLoader* AssetLoader::Current() { return Services::Get<AssetLoader>(); }

// Picks the source: the built-in label, or any label when no cache folder is set, is read from the
// content folder, and the others go through a fetch. The label is checked first because it becomes
// part of a path and of a URL. A refused label still gets its progress report, at the next
// Deliver.
void AssetLoader::LoadLabel(const std::string& label, OnAsset onAsset, OnProgress onProgress) {
    auto progress = std::make_shared<Progress>();
    progress->Callback = std::move(onProgress);
    progress->Now.Label = label;
    if (!GroupFormat::IsValidLabel(label)) {
        Log::WarningText("ASSETS No asset group labelled " + label);
        return Ended(progress);
    }
    if (label == BUILTIN_LABEL || _settings.CacheRoot.empty()) {
        // With no content root the folder stays empty, which Run treats as a group without an
        // index: it logs a warning and the load ends as Failed.
        LoadFromFolder(label, std::move(onAsset), std::move(progress),
                       _settings.ContentRoot.empty() ? fs::path() : _settings.ContentRoot / "themes" / label);
        return;
    }
    StartFetch(label, std::move(onAsset), std::move(progress));
}

void AssetLoader::StartLoad(std::unique_ptr<Load> load) {
    load->Report->Now.Stage = GroupProgress::Stages::Loading;
    Report(load->Report);
    // The worker keeps a reference to the Load, which stays valid when the pointer moves into
    // _loads because the object itself does not move.
    Load& ref = *load;
    if constexpr (WorkerThreads) {
        load->Worker = std::thread(&AssetLoader::Run, std::ref(ref));
    } else {
        // Without threads the whole folder is read and decoded before StartLoad returns. The
        // results still wait in Ready.
        Run(ref);  // handed over from the next frame's hook all the same
    }
    _loads.push_back(std::move(load));
}

void AssetLoader::LoadFromFolder(const std::string& label, OnAsset onAsset, std::shared_ptr<Progress> progress, fs::path folder) {
    auto load = std::make_unique<Load>();
    load->Label = label;
    load->Callback = std::move(onAsset);
    load->Report = std::move(progress);
    load->Folder = std::move(folder);
    StartLoad(std::move(load));
}

// ---------------------------------------------------------------- [SECTION] loading a folder (worker)
void AssetLoader::Run(Load& load) {
    auto finish = [&load] {
        std::lock_guard lock(load.Mutex);
        load.Finished = true;
    };
    if (!load.Write.empty()) {
        // Files first, the record last: until it is replaced the cache still names the old version.
        for (const auto& [path, bytes] : load.Write) {
            fs::create_directories((load.Folder / path).parent_path());
            if (const auto written = AtomicFile::Write(load.Folder / path, std::string_view(bytes)); !written) {
                Log::WarningText("ASSETS Could not keep group " + load.Label + ": " + written.Error());
                std::error_code ec;
                // A half-written version folder is removed. The load then finishes with nothing in
                // Ready, so its end is reported as Failed.
                fs::remove_all(load.Folder, ec);
                return finish();
            }
        }
        // From here on the next start reads the new version, so everything the record lists must
        // be on disk before this write.
        if (const auto written = AtomicFile::Write(load.GroupFolder / GroupRecord, std::string_view(load.Record)); !written) {
            Log::WarningText("ASSETS Could not keep group " + load.Label + ": " + written.Error());
            std::error_code ec;
            fs::remove_all(load.Folder, ec);
            return finish();
        }
        std::error_code ec;
        // Older versions go only after the record has stopped naming them. Only directories are
        // removed, so the records lying beside them stay.
        for (const auto& entry : fs::directory_iterator(load.GroupFolder, ec)) {
            if (entry.is_directory() && entry.path() != load.Folder) fs::remove_all(entry.path(), ec);
        }
    }

    // A verified group reads only the files its manifest lists, each checked against it.
    std::string refusal;
    // Sets refusal only for a verified group. A failed read with refusal still empty therefore
    // costs one asset at most, while a refusal ends the whole load; callers have to test refusal
    // after each failed read.
    auto read = [&](const std::string& relative, std::string& bytes) {
        if (!load.Verify) return ReadFile(load.Folder / relative, bytes, load.Limits.MaxFileBytes);
        const auto it = load.Files.find(relative);
        if (it == load.Files.end()) {
            refusal = "a file the manifest does not list: " + relative;
            return false;
        }
        // The listed size is the read limit, so a file that has grown is turned away before its
        // bytes are loaded. Listed at 500 bytes and now 501, it is reported as unreadable and
        // never reaches CheckFile.
        if (!ReadFile(load.Folder / relative, bytes, it->second.Size)) {
            refusal = Unreadable(load.Folder, relative);
            return false;
        }
        refusal = GroupFormat::CheckFile(relative, it->second, bytes, load.Limits);
        return refusal.empty();
    };
    // Takes the place of finish for a verified group. Assets already in Ready can still be
    // withdrawn here, because Deliver holds back a verified group until Finished is set.
    auto refuseCached = [&] {
        Log::WarningText("ASSETS Refused cached group " + load.Label + ": " + refusal);
        // Nothing of it is read again: the next start downloads the group afresh. A version just
        // downloaded is remembered as refused, so that it is not downloaded again for nothing.
        std::error_code ec;
        // The parent of the version folder is the group's folder, so its record goes too and the
        // next start sends no validator for it. The refusal is written after this removal, or it
        // would be deleted with the rest.
        fs::remove_all(load.Folder.parent_path(), ec);
        if (!load.Write.empty()) {
            fs::create_directories(load.Folder.parent_path(), ec);
            const nlohmann::json refused{{"version", load.Folder.filename().string()}, {"reason", refusal}};
            (void)AtomicFile::Write(load.Folder.parent_path() / RefusedRecord, refused.dump());
        }
        std::lock_guard lock(load.Mutex);
        load.Ready.clear();
        load.Finished = true;
    };

    std::string text;
    // An unreadable index in the content folder simply means there is no such group. In a verified
    // group the same failure has set refusal, and the next line drops the cached copy.
    const bool haveIndex = !load.Folder.empty() && read("index.json", text);
    if (!refusal.empty()) return refuseCached();
    const auto names = haveIndex ? GroupFormat::AssetNames(ParseJsonDocument(text)) : std::nullopt;
    if (!names) {
        Log::WarningText("ASSETS No asset group labelled " + load.Label);
        return finish();
    }
    for (const std::string& name : *names) {
        LoadedAsset asset;
        asset.Label = load.Label;
        asset.Name = name;
        std::string manifestText;
        if (!read(asset.Name + "/theme.json", manifestText)) {
            if (!refusal.empty()) return refuseCached();
            Log::Warning("ASSETS {0}/{1}: no manifest", load.Label, asset.Name);
            continue;
        }
        asset.Manifest = ParseJsonDocument(manifestText);
        if (!asset.Manifest.is_object() || !asset.Manifest.contains("pictures") || !asset.Manifest["pictures"].is_array()) {
            Log::Warning("ASSETS {0}/{1}: unreadable manifest", load.Label, asset.Name);
            continue;
        }
        // Used for the thumbnail, which is optional: if it cannot be read or decoded the asset is
        // still delivered without it, unless the failure is a refusal of the group.
        auto picture = [&](const nlohmann::json& file, Image& into, std::string& error) {
            std::string bytes;
            if (!file.is_string() || !read(asset.Name + "/" + file.get<std::string>(), bytes)) {
                error = file.is_string() ? "cannot read " + file.get<std::string>() : "bad picture entry";
                return false;
            }
            return PictureDecoder::Decode(bytes, into, error, load.Limits.Pictures);
        };
        bool ok = true;
        for (const auto& file : asset.Manifest["pictures"]) {
            std::string error, bytes;
            Image decoded;
            // Each picture is decoded once here to prove that it decodes and to learn its width
            // and height. The pixels are then dropped and only the encoded form is kept, so memory
            // holds one decoded picture of the loop at a time.
            if (!file.is_string() || !read(asset.Name + "/" + file.get<std::string>(), bytes) || !PictureDecoder::Decode(bytes, decoded, error, load.Limits.Pictures)) {
                if (error.empty()) error = file.is_string() ? "cannot read " + file.get<std::string>() : "bad picture entry";
                if (!refusal.empty()) return refuseCached();
                Log::Warning("ASSETS {0}/{1}: {2}", load.Label, asset.Name, error);
                // One bad picture drops the whole asset, but the other assets of the group go on
                // loading.
                ok = false;
                break;
            }
            // A verified group keeps the bytes that were checked, so a later Decode does not
            // depend on the cache file, which a newer version may remove. An unverified one keeps
            // the path and reads the file again when needed.
            if (load.Verify) {
                asset.Pictures.push_back({std::make_shared<const std::string>(std::move(bytes)), {}, decoded.Width, decoded.Height});
            } else {
                asset.Pictures.push_back({nullptr, load.Folder / asset.Name / file.get<std::string>(), decoded.Width, decoded.Height});
            }
        }
        if (!ok) continue;
        if (asset.Manifest.contains("thumbnail")) {
            std::string error;
            picture(asset.Manifest["thumbnail"], asset.Thumbnail, error);
            if (!refusal.empty()) return refuseCached();
        }
        // The lock is taken for each asset, so Deliver can hand over the first assets of an
        // unverified group while later ones are still being read.
        std::lock_guard lock(load.Mutex);
        load.Ready.push_back(std::move(asset));
    }
    finish();
}

// Uses the bytes in memory if there are any and otherwise reads the file again. A failure is
// logged and gives back the Image as it stands, so callers must cope with one that holds no
// picture.
Image EncodedPicture::Decode() const {
    Image picture;
    std::string error, read;
    const std::string* bytes = Bytes.get();
    if (!bytes && !File.empty()) {
        if (!ReadFile(File, read, GroupLimits{}.MaxFileBytes)) {
            Log::WarningText("ASSETS picture no longer readable: " + File.string());
            return picture;
        }
        bytes = &read;
    }
    if (bytes && !PictureDecoder::Decode(*bytes, picture, error)) Log::WarningText("ASSETS picture no longer decodes: " + error);
    return picture;
}

// ---------------------------------------------------------------- [SECTION] downloads
void AssetLoader::StartFetch(const std::string& label, OnAsset onAsset, std::shared_ptr<Progress> progress) {
    auto fetch = std::make_shared<Fetch>();
    fetch->Label = label;
    fetch->Callback = std::move(onAsset);
    fetch->Report = std::move(progress);
    std::string record;
    std::error_code ec;
    const fs::path folder = _settings.CacheRoot / label;
    if (fs::symlink_status(folder / GroupRecord, ec).type() != fs::file_type::not_found) {
        const bool read = ReadFile(folder / GroupRecord, record, MaxRecordBytes(_settings.Limits));
        const auto json = read ? ParseJsonDocument(record) : nlohmann::json();
        auto cached = std::make_unique<CachedGroup>();
        // A version is 16 characters long, as OnManifest cuts it from the digest. A record that
        // fails any of these tests removes the whole group folder, so the fetch goes on as if the
        // group had never been downloaded.
        if (json.is_object() && json.contains("manifest") && json.value("version", "").size() == 16 &&
            ReadFileList(json["manifest"], label, _settings.Limits, cached->Files).empty()) {
            cached->ETag = json.value("etag", "");
            cached->Version = json.value("version", "");
            fetch->Cached = std::move(cached);
        } else {
            Log::WarningText("ASSETS Refused cached group " + label + ": " + (read ? "unreadable " : "cannot read ") + GroupRecord);
            fs::remove_all(folder, ec);
        }
    }
    std::string refused;
    // Read after the possible removal above, so a refusal kept in a group folder that was just
    // cleared is gone as well.
    if (ReadFile(folder / RefusedRecord, refused, 8192)) {
        const auto json = ParseJsonDocument(refused);
        if (json.is_object() && json.value("version", "").size() == 16) {
            fetch->RefusedVersion = json.value("version", "");
            fetch->RefusedReason = json.value("reason", "");
        }
    }
    _fetches.push_back(fetch);
    // With no host or no web requests the cached version is loaded right away. Unreachable stays
    // set in the progress that the load goes on using, so the caller can tell an offline start
    // from a normal one.
    if (_settings.DownloadHost.empty() || !Services::Get<WebRequests>()) {
        fetch->Report->Now.Unreachable = true;
        if (!LoadCached(fetch)) {
            Log::WarningText("ASSETS No asset group labelled " + label);
            Ended(fetch->Report);
        }
        return EndFetch(fetch);
    }
    fetch->Report->Now.Stage = GroupProgress::Stages::Downloading;
    Report(fetch->Report);
    RequestManifest(fetch, _settings.DownloadHost + "/groups/" + PercentEncode(label), 0);
}

// Returns false when nothing is cached, and the caller must then call Ended itself. When it
// returns true, the load reports the end.
bool AssetLoader::LoadCached(const std::shared_ptr<Fetch>& fetch) {
    if (!fetch->Cached) return false;
    auto load = std::make_unique<Load>();
    load->Label = fetch->Label;
    load->Callback = fetch->Callback;
    load->Report = fetch->Report;
    load->Folder = _settings.CacheRoot / fetch->Label / fetch->Cached->Version;
    load->Verify = true;
    load->Files = fetch->Cached->Files;
    load->Limits = _settings.Limits;
    StartLoad(std::move(load));
    return true;
}

void AssetLoader::RequestManifest(const std::shared_ptr<Fetch>& fetch, const std::string& url, int hops) {
    WebRequestOptions options;
    options.Url = url;
    // Sent only when a cached copy exists, since a 304 answer brings no manifest and can be served
    // only from the cache.
    if (fetch->Cached && !fetch->Cached->ETag.empty()) options.Headers.emplace_back("If-None-Match", fetch->Cached->ETag);
    options.FollowRedirects = false;
    options.MaxBodyBytes = _settings.Limits.MaxManifestBytes;
    options.StallSeconds = _settings.Limits.StallSeconds;
    const std::weak_ptr<Fetch> weak = fetch;
    fetch->InFlight.push_back(Services::Get<WebRequests>()->Send(std::move(options), [this, weak, hops](const WebRequest& request) {
        if (auto live = weak.lock(); live && !live->Over) OnManifest(live, request, hops);
    }));
}

// Each way out either sends another request or ends the fetch. The order matters: redirects and
// failed transfers are dealt with before the status and the text are looked at.
void AssetLoader::OnManifest(const std::shared_ptr<Fetch>& fetch, const WebRequest& request, int hops) {
    std::string next;
    if (!FollowOrRefuse(fetch, request, hops, next)) return;
    if (!next.empty()) return RequestManifest(fetch, next, hops + 1);
    if (Failed(fetch, request, "manifest", "manifest larger than " + std::to_string(_settings.Limits.MaxManifestBytes) + " bytes")) return;
    if (request.StatusCode() == 304) {
        if (!LoadCached(fetch)) return Refuse(fetch, "not modified, but nothing is cached");
        return EndFetch(fetch);
    }
    if (request.StatusCode() != 200) return Refuse(fetch, "manifest answered HTTP " + std::to_string(request.StatusCode()));
    // The digest is taken over the text exactly as received, before parsing, so a version refused
    // earlier is recognised without reading its manifest again.
    fetch->Version = Sha256::Hex(request.Text()).substr(0, 16);
    if (!fetch->RefusedVersion.empty() && fetch->Version == fetch->RefusedVersion)
        return Refuse(fetch, fetch->RefusedReason + " (this version was refused before)");
    GroupManifest manifest;
    const std::string why = GroupFormat::ParseManifest(request.Text(), fetch->Label, _settings.Limits, manifest);
    fetch->Files = std::move(manifest.Files);
    if (!why.empty()) return Refuse(fetch, why, true);
    fetch->ManifestText = request.Text();
    fetch->ETag = request.ResponseHeader("ETag");

    // Files the cached version already holds with the same digest are not downloaded again.
    GroupProgress& now = fetch->Report->Now;
    // BytesTotal covers the whole group and reused files count as done at once. With files of 300
    // and 700 bytes, the first of them reused, progress starts at 300 of 1000.
    for (const auto& [path, entry] : fetch->Files) {
        now.BytesTotal += entry.Size;
        std::string bytes;
        const bool reusable = fetch->Cached && fetch->Cached->Files.contains(path) && fetch->Cached->Files.at(path).Sha256 == entry.Sha256 &&
                              ReadFile(_settings.CacheRoot / fetch->Label / fetch->Cached->Version / path, bytes, entry.Size) &&
                              GroupFormat::CheckFile(path, entry, bytes, _settings.Limits).empty();
        if (reusable) {
            now.BytesDone += entry.Size;
            // Reused files join the downloaded ones because the new version gets a complete folder
            // of its own and the old one is deleted afterwards.
            fetch->Bytes[path] = std::move(bytes);
        } else {
            fetch->Queue.push_back(path);
        }
    }
    Report(fetch->Report);
    RequestNextFiles(fetch);
}

void AssetLoader::RequestNextFiles(const std::shared_ptr<Fetch>& fetch) {
    // Called after the manifest and after each good file, to fill the free slots. Parallel counts
    // as at least 1, since a limit of 0 would send nothing and the fetch would never end. If every
    // file was reused, the loop is skipped and the group is committed at once.
    while (!fetch->Over && !fetch->Queue.empty() && fetch->Pending < std::max(1, _settings.Limits.Parallel)) {
        const std::string path = fetch->Queue.back();
        fetch->Queue.pop_back();
        RequestFile(fetch, path, _settings.DownloadHost + "/groups/" + PercentEncode(fetch->Label) + "/" + PercentEncode(path, true), 0);
    }
    if (!fetch->Over && fetch->Queue.empty() && fetch->Pending == 0) Commit(fetch);
}

void AssetLoader::RequestFile(const std::shared_ptr<Fetch>& fetch, const std::string& path, const std::string& url, int hops) {
    WebRequestOptions options;
    options.Url = url;
    options.FollowRedirects = false;
    // The body limit is the listed size, so a transfer that runs over it fails early. A file
    // listed as empty gets a limit of 1, not 0, and CheckFile judges what arrived.
    options.MaxBodyBytes = std::max<std::size_t>(1, fetch->Files.at(path).Size);
    options.StallSeconds = _settings.Limits.StallSeconds;
    const std::weak_ptr<Fetch> weak = fetch;
    ++fetch->Pending;
    fetch->InFlight.push_back(Services::Get<WebRequests>()->Send(std::move(options), [this, weak, path, hops](const WebRequest& request) {
        auto live = weak.lock();
        if (!live || live->Over) return;
        --live->Pending;
        OnFile(live, path, request, hops);
    }));
}

void AssetLoader::OnFile(const std::shared_ptr<Fetch>& fetch, const std::string& path, const WebRequest& request, int hops) {
    std::erase_if(fetch->InFlight, [&request](const std::shared_ptr<WebRequest>& r) { return r.get() == &request; });
    std::string next;
    if (!FollowOrRefuse(fetch, request, hops, next)) return;
    // The callback has already given this request's slot back and RequestFile takes it again, so a
    // redirected file still counts once in Pending.
    if (!next.empty()) return RequestFile(fetch, path, next, hops + 1);
    if (Failed(fetch, request, path, "size mismatch for " + path + ": more bytes than listed")) return;
    if (request.StatusCode() != 200) return Refuse(fetch, path + " answered HTTP " + std::to_string(request.StatusCode()));
    const std::string why = GroupFormat::CheckFile(path, fetch->Files.at(path), request.Text(), _settings.Limits);
    if (!why.empty()) return Refuse(fetch, why, true);
    fetch->Bytes[path] = request.Text();
    fetch->Report->Now.BytesDone += fetch->Files.at(path).Size;
    Report(fetch->Report);
    RequestNextFiles(fetch);
}

// A redirect is followed only on the download host itself; `next` is set when one is to be followed.
bool AssetLoader::FollowOrRefuse(const std::shared_ptr<Fetch>& fetch, const WebRequest& request, int hops, std::string& next) {
    const long status = request.StatusCode();
    if (!request.Succeeded() || status < 300 || status >= 400 || status == 304) return true;
    std::string location = request.ResponseHeader("Location");
    // A path such as "/files/a" is completed with the origin of the request. Other forms without a
    // scheme, and a missing Location header, have no origin and are refused by the next test. The
    // scheme is compared too, so a redirect from https to http on the same host is refused.
    if (location.starts_with("/") && !location.starts_with("//")) location = Origin(request.Url()) + location;
    if (Origin(location).empty() || Origin(location) != Origin(_settings.DownloadHost)) {
        Refuse(fetch, "redirect to another host: " + location.substr(0, 200));
        return false;
    }
    if (hops >= MaxRedirectHops) {
        Refuse(fetch, "too many redirects");
        return false;
    }
    next = location;
    return true;
}

// A transfer that did not succeed: a stall or an oversized body is refused; an unreachable host
// leaves the cached copy in use.
bool AssetLoader::Failed(const std::shared_ptr<Fetch>& fetch, const WebRequest& request, const std::string& what, const std::string& tooLarge) {
    if (request.Succeeded()) return false;
    if (request.Stalled()) {
        Refuse(fetch, what + ": download stalled");
    } else if (request.Result() == WebResult::DataProcessingError) {
        // For a file this records the version as refused. For an oversized manifest no version is
        // known yet, so Refuse writes no record and the next start asks again.
        Refuse(fetch, tooLarge, true);
    } else if (request.Result() == WebResult::ProtocolError) {
        Refuse(fetch, what + ": " + request.Error());
    } else {
        fetch->Over = true;
        for (auto& other : fetch->InFlight) other->Cancel();
        Log::WarningText("ASSETS Group " + fetch->Label + " not downloaded (" + request.Error() + ")" +
                         (fetch->Cached ? "; playing the cached copy" : "; no cached copy"));
        fetch->Report->Now.Unreachable = true;
        if (!LoadCached(fetch)) Ended(fetch->Report);
        EndFetch(fetch);
    }
    return true;
}

// Ends the fetch once; later calls find Over set and return. Over comes before the cancels so that
// their callbacks do nothing. Pass ofTheVersion only for faults in the content itself, as it keeps
// this version from being downloaded at later starts.
void AssetLoader::Refuse(const std::shared_ptr<Fetch>& fetch, const std::string& reason, bool ofTheVersion) {
    if (fetch->Over) return;
    fetch->Over = true;
    for (auto& request : fetch->InFlight) request->Cancel();
    Log::WarningText("ASSETS Refused group " + fetch->Label + ": " + reason);
    // What the version holds is refused again at every start, so it is not downloaded again; a
    // stall or a failing host may go by, so those are tried again.
    if (ofTheVersion && !fetch->Version.empty()) {
        std::error_code ec;
        fs::create_directories(_settings.CacheRoot / fetch->Label, ec);
        const nlohmann::json refused{{"version", fetch->Version}, {"reason", reason}};
        (void)AtomicFile::Write(_settings.CacheRoot / fetch->Label / RefusedRecord, refused.dump());
    }
    if (!LoadCached(fetch)) Ended(fetch->Report);  // the cached copy stays as it was and stays in use
    EndFetch(fetch);
}

// Reached once every listed file is in Bytes. Nothing has been written to disk so far; the worker
// writes the files and the record, then reads them back and checks them like any cached group.
void AssetLoader::Commit(const std::shared_ptr<Fetch>& fetch) {
    fetch->Over = true;
    const std::string& version = fetch->Version;
    auto load = std::make_unique<Load>();
    load->Label = fetch->Label;
    load->Callback = fetch->Callback;
    load->Report = fetch->Report;
    load->GroupFolder = _settings.CacheRoot / fetch->Label;
    load->Folder = load->GroupFolder / version;
    load->Verify = true;
    load->Files = fetch->Files;
    load->Limits = _settings.Limits;
    load->Write = std::move(fetch->Bytes);
    // The version is stored beside the manifest because it cannot be worked out again from the
    // record: dump writes the JSON with its own spacing and key order, which changes the digest.
    nlohmann::json record{{"etag", fetch->ETag}, {"version", version}, {"manifest", nlohmann::json::parse(fetch->ManifestText)}};
    load->Record = record.dump();
    Log::Info("ASSETS Group {0} downloaded: {1} files", fetch->Label, fetch->Files.size());
    StartLoad(std::move(load));
    EndFetch(fetch);
}

// Drops the loader's own reference, so callers must pass a pointer they hold themselves and not
// the element inside _fetches.
void AssetLoader::EndFetch(const std::shared_ptr<Fetch>& fetch) {
    fetch->Over = true;
    fetch->InFlight.clear();
    std::erase(_fetches, fetch);
}

// ---------------------------------------------------------------- [SECTION] delivery
void AssetLoader::Deliver() {
    // Goes by index and asks for the size each time, because a callback may add to _loads and move
    // its storage. Loads added that way are visited in this same pass.
    for (std::size_t i = 0; i < _loads.size(); ++i) {
        std::vector<LoadedAsset> ready;
        bool finished = false;
        {
            std::lock_guard lock(_loads[i]->Mutex);
            // Finished is read under the same lock as Ready is taken, so when it is true nothing
            // more will be added. The callbacks run after the lock is released and do not hold up
            // the worker.
            finished = _loads[i]->Finished;
            // A verified group is handed over whole, once every file of it has passed.
            if (!_loads[i]->Verify || finished) {
                ready = std::move(_loads[i]->Ready);
                _loads[i]->Ready.clear();
            }
        }
        const OnAsset callback = _loads[i]->Callback;  // a callback may start more loads
        const std::shared_ptr<Progress> progress = _loads[i]->Report;
        for (auto& asset : ready) {
            callback(asset);
            ++progress->Now.Assets;
        }
        if (finished && !_loads[i]->EndReported) {
            if (_loads[i]->Worker.joinable()) _loads[i]->Worker.join();
            _loads[i]->EndReported = true;
            // Comes after the loop above has counted the assets, since Ended chooses between Done
            // and Failed by that count.
            Ended(progress);
        }
    }
    std::erase_if(_loads, [](const std::unique_ptr<Load>& load) {
        std::lock_guard lock(load->Mutex);
        return load->Finished && load->Ready.empty() && load->EndReported;
    });
    // After the assets: a load's end is reported once everything it brought has been handed over.
    const auto reports = std::exchange(_reports, {});
    for (const auto& progress : reports) {
        progress->Pending = false;
        const GroupProgress now = progress->Now;  // a callback may start other loads
        if (progress->Callback) progress->Callback(now);
    }
}

// Queues a progress at most once until Deliver sends it. Several changes within a frame become one
// call with the latest numbers; if a load starts and ends between two deliveries, the caller sees
// only the end.
void AssetLoader::Report(const std::shared_ptr<Progress>& progress) {
    if (!progress || progress->Pending) return;
    progress->Pending = true;
    _reports.push_back(progress);
}

void AssetLoader::Ended(const std::shared_ptr<Progress>& progress) {
    // A group that delivered no asset counts as Failed, even if its index was read without
    // trouble.
    progress->Now.Stage = progress->Now.Assets > 0 ? GroupProgress::Stages::Done : GroupProgress::Stages::Failed;
    Report(progress);
}

// Queued reports count as work, so a label that was refused at once still keeps this true until
// its end has been delivered.
bool AssetLoader::Busy() const { return !_loads.empty() || !_fetches.empty() || !_reports.empty(); }

bool AssetLoader::Loading(const std::string& label) const {
    return std::any_of(_loads.begin(), _loads.end(), [&](const auto& load) { return load->Label == label; }) ||
           std::any_of(_fetches.begin(), _fetches.end(), [&](const auto& fetch) { return fetch->Label == label; }) ||
           std::any_of(_reports.begin(), _reports.end(), [&](const auto& report) { return report->Now.Label == label; });
}

// Measures the download only: 300 of 1000 bytes gives 0.3, and a total not yet known gives 0. Once
// loading has begun it stays at 1, and a failed group goes back to 0.
float GroupProgress::Fraction() const {
    if (Stage == Stages::Downloading) return BytesTotal > 0 ? static_cast<float>(BytesDone) / static_cast<float>(BytesTotal) : 0.0f;
    return Stage == Stages::Failed ? 0.0f : 1.0f;
}

}  // namespace tilvo::engine
