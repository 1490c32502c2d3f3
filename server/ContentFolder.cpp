#include "server/ContentFolder.h"

#include "server/Crypto.h"

#include "engine/core/Log.h"
#include "engine/core/PercentEncoding.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <stdexcept>

namespace tilvo::server {

namespace fs = std::filesystem;

namespace {
// At most `limit` + 1 bytes: enough to tell that a file is longer than it may be.
bool ReadAtMost(const fs::path& file, std::size_t limit, std::string& bytes) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    bytes.assign(limit + 1, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return !in.bad();
}
}  // namespace

ContentFolder::ContentFolder(const fs::path& root) : _root(fs::weakly_canonical(fs::absolute(root))) {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(_root / "groups", ec)) {
        const std::string label = entry.path().filename().string();
        // A folder without a manifest is no group (the repository's placeholders).
        if (!entry.is_directory(ec) || !Resolve("groups/" + label + "/" + std::string(engine::GroupFormat::MANIFEST))) continue;
        if (!engine::GroupFormat::IsValidLabel(label)) {
            engine::Log::WarningText("CONTENT groups/" + label + " is no group label; not published");
            continue;
        }
        PublishedGroup group;
        const std::string why = CheckGroup(label, group);
        if (!why.empty()) throw std::runtime_error("group " + label + " would be refused by the game: " + why);
        WarnUnlisted(label, group);
        group.ETag = ETagOf(group.Text);
        _groups.emplace(label, std::move(group));
    }
}

// The content tool's manifest is served as it was written, so it is checked as the game checks a
// download of it: the manifest, then every file it lists and every file the themes name.
std::string ContentFolder::CheckGroup(const std::string& label, PublishedGroup& group) const {
    const engine::GroupLimits limits;
    const std::string folder = "groups/" + label + "/";
    const auto manifest = Resolve(folder + std::string(engine::GroupFormat::MANIFEST));
    if (!manifest || !ReadAtMost(*manifest, limits.MaxManifestBytes, group.Text)) return "manifest.json cannot be read";
    const std::string why = engine::GroupFormat::ParseManifest(group.Text, label, limits, group.Manifest);
    if (!why.empty()) return why;
    return engine::GroupFormat::CheckGroup(group.Manifest, limits, [&](const std::string& path, std::string& bytes) {
        const auto file = Resolve(folder + path);
        return file && ReadAtMost(*file, limits.MaxFileBytes, bytes);
    });
}

// A file the manifest does not list never reaches a game (it fetches and reads only listed files),
// so it does not keep the server from starting; it is not served as part of the group.
void ContentFolder::WarnUnlisted(const std::string& label, const PublishedGroup& group) const {
    const fs::path folder = _root / "groups" / label;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (it->is_directory(ec)) continue;
        const std::string path = fs::relative(it->path(), folder, ec).generic_string();
        if (path != engine::GroupFormat::MANIFEST && !group.Manifest.Files.contains(path))
            engine::Log::WarningText("CONTENT Group " + label + ": " + path + " is not in its manifest; not served");
    }
}

const PublishedGroup* ContentFolder::Group(const std::string& label) const {
    const auto it = _groups.find(label);
    return it == _groups.end() ? nullptr : &it->second;
}

std::optional<fs::path> ContentFolder::ResolveGroupFile(const std::string& label, const std::string& path) const {
    const PublishedGroup* group = Group(label);
    if (!group || !group->Manifest.Files.contains(path)) return std::nullopt;
    return Resolve("groups/" + label + "/" + path);
}

std::string ContentFolder::ETagOf(std::string_view bytes) { return "\"" + Crypto::Sha256Hex(bytes) + "\""; }

bool ContentFolder::IsSafeRelativePath(std::string_view relative) {
    return relative.size() <= MAX_PATH_LENGTH && engine::GroupFormat::HasSafeParts(relative);
}

// File names may hold spaces and letters beyond ASCII; a URL carries each byte of their UTF-8 percent-encoded.
std::string ContentFolder::UrlPath(std::string_view relative) { return engine::PercentEncode(relative, true); }

std::optional<fs::path> ContentFolder::Resolve(std::string_view relative) const { return ResolveInside(_root, relative); }

std::optional<fs::path> ContentFolder::ResolveInside(const fs::path& root, std::string_view relative) {
    if (!IsSafeRelativePath(relative)) return std::nullopt;
    std::error_code ec;
    const fs::path resolved = fs::canonical(root / fs::path(relative), ec);
    if (ec) return std::nullopt;
    const auto [rootEnd, _] = std::mismatch(root.begin(), root.end(), resolved.begin(), resolved.end());
    if (rootEnd != root.end()) return std::nullopt;  // a link pointed out of the folder
    if (!fs::is_regular_file(resolved, ec)) return std::nullopt;
    return resolved;
}

std::string ContentFolder::MimeType(const fs::path& file) {
    static const std::map<std::string, std::string> TYPES{{".png", "image/png"},   {".jpg", "image/jpeg"},     {".jpeg", "image/jpeg"},
                                                          {".json", "application/json"}, {".txt", "text/plain"}, {".webp", "image/webp"}};
    // The extension is matched with its case, so ".PNG" gets the generic type.
    auto it = TYPES.find(file.extension().string());
    return it == TYPES.end() ? "application/octet-stream" : it->second;
}

}  // namespace tilvo::server
