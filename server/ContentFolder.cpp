/*
 * Publishes the groups found under the content root and resolves relative names to files inside
 * it. The constructor reads each group's manifest, compares the listed files with it and keeps the
 * text and its tag in memory; a group that fails is logged and left out. The manifest map does not
 * change after that, so lookups only read it, while Resolve goes to the disk on each call.
 */
#include "server/ContentFolder.h"

#include "server/Crypto.h"
#include "server/Reply.h"

#include "engine/core/Log.h"
#include "engine/core/PercentEncoding.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

namespace tilvo::server {

namespace fs = std::filesystem;

// The root is made canonical once, because Resolve compares canonical paths with it part by part.
ContentFolder::ContentFolder(const fs::path& root) : _root(fs::weakly_canonical(fs::absolute(root))) {
    std::error_code ec;
    // With the error code a missing groups folder does not throw: the loop has nothing to run over
    // and no group is offered.
    for (const auto& entry : fs::directory_iterator(_root / "groups", ec)) {
        const std::string label = entry.path().filename().string();
        if (!entry.is_directory(ec) || !IsValidLabel(label)) continue;
        const auto file = Resolve("groups/" + label + "/manifest.json");
        if (!file) continue;  // not a published group (the repository's placeholders)
        std::ifstream in(*file, std::ios::binary);
        GroupManifest group{std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), {}};
        const std::string why = CheckManifest(label, group.Text);
        if (!why.empty()) {
            engine::Log::WarningText("CONTENT Group " + label + " not published: " + why);
            continue;
        }
        group.ETag = ETagOf(group.Text);
        _manifests.emplace(label, std::move(group));
    }
}

// The content tool's manifest is served as it was written; a group whose files no longer match it
// would be refused by every game, so it is not offered at all.
std::string ContentFolder::CheckManifest(const std::string& label, const std::string& text) const {
    // Exceptions are off here, so text that is not JSON gives a discarded value, which is no
    // object and fails the next test.
    const Json manifest = Json::parse(text, nullptr, false);
    if (!manifest.is_object() || !manifest.contains("files") || !manifest["files"].is_array()) return "manifest without a file list";
    if (manifest.value("label", "") != label) return "manifest of another group";
    std::set<std::string> listed;
    for (const auto& item : manifest["files"]) {
        if (!item.is_object() || !item.contains("path") || !item["path"].is_string() || !item.contains("size") ||
            !item["size"].is_number_unsigned() || !item.contains("sha256") || !item["sha256"].is_string())
            return "unreadable file entry";
        const std::string path = item["path"];
        const auto file = IsSafeRelativePath(path) ? Resolve("groups/" + label + "/" + path) : std::nullopt;
        if (!file) return "no such file in the group: " + path;
        std::ifstream in(*file, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The size is compared first, so a file of the wrong length is refused without being
        // hashed.
        if (bytes.size() != item["size"].get<std::size_t>() || Crypto::Sha256Hex(bytes) != item["sha256"]) return path + " does not match the manifest";
        if (!listed.insert(path).second) return "file listed twice: " + path;
    }
    if (!listed.contains("index.json")) return "no index.json";
    const Json themes = manifest.value("themes", Json::array());
    if (!themes.is_array()) return "unreadable theme list";
    for (const auto& theme : themes) {
        // A theme that is not an object becomes null here and fails the array test; an object
        // without "files" counts as having an empty list.
        const Json files = theme.is_object() ? theme.value("files", Json::array()) : Json();
        if (!files.is_array()) return "unreadable theme entry";
        for (const auto& path : files)
            if (!path.is_string() || !listed.contains(path.get<std::string>())) return "a theme names a file the manifest does not list";
    }
    return {};
}

const GroupManifest* ContentFolder::Manifest(const std::string& label) const {
    const auto it = _manifests.find(label);
    return it == _manifests.end() ? nullptr : &it->second;
}

std::string ContentFolder::ETagOf(std::string_view bytes) { return "\"" + Crypto::Sha256Hex(bytes) + "\""; }

bool ContentFolder::IsSafeRelativePath(std::string_view relative) {
    if (relative.empty() || relative.size() > 512 || relative.front() == '/') return false;
    size_t start = 0;
    // Walks the parts between slashes. The <= matters for a trailing slash: after "a/" start
    // equals the size, and the loop runs once more to find the empty part and refuse it.
    while (start <= relative.size()) {
        const size_t slash = relative.find('/', start);
        const std::string_view part = relative.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        if (part.empty() || part.front() == '.') return false;  // also "..", ".hidden" and "a//b"
        for (unsigned char c : part) {
            if (c < 0x20 || c == 0x7F || c == '\\' || c == ':') return false;
        }
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return true;
}

// File names may hold spaces and letters beyond ASCII; a URL carries each byte of their UTF-8 percent-encoded.
std::string ContentFolder::UrlPath(std::string_view relative) { return engine::PercentEncode(relative, true); }

std::optional<fs::path> ContentFolder::Resolve(std::string_view relative) const {
    if (!IsSafeRelativePath(relative)) return std::nullopt;
    std::error_code ec;
    // canonical follows links and needs the file to exist, so a missing file ends here without a
    // result.
    const fs::path resolved = fs::canonical(_root / fs::path(relative), ec);
    if (ec) return std::nullopt;
    // Whole path parts are compared, not text: with the root /data/content, a target in
    // /data/content-old does not match, though its text begins the same way.
    const auto [rootEnd, _] = std::mismatch(_root.begin(), _root.end(), resolved.begin(), resolved.end());
    if (rootEnd != _root.end()) return std::nullopt;  // a link pointed out of the folder
    if (!fs::is_regular_file(resolved, ec)) return std::nullopt;
    return resolved;
}

bool ContentFolder::IsValidLabel(const std::string& label) {
    if (label.empty() || label.size() > 64) return false;
    // Plain ASCII ranges keep the locale out of the decision. The dot is allowed inside a label
    // but not in front, which also rules out "." and "..".
    return std::all_of(label.begin(), label.end(), [](unsigned char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.';
    }) && label.front() != '.';
}

std::string ContentFolder::MimeType(const fs::path& file) {
    static const std::map<std::string, std::string> TYPES{{".png", "image/png"},   {".jpg", "image/jpeg"},     {".jpeg", "image/jpeg"},
                                                          {".json", "application/json"}, {".txt", "text/plain"}, {".webp", "image/webp"}};
    // The extension is matched with its case, so ".PNG" gets the generic type.
    auto it = TYPES.find(file.extension().string());
    return it == TYPES.end() ? "application/octet-stream" : it->second;
}

}  // namespace tilvo::server
