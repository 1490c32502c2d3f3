#include "server/ContentFolder.h"

#include "server/Crypto.h"
#include "server/Reply.h"

#include <fstream>
#include <iterator>
#include <algorithm>
#include <map>

namespace tilvo::server {

namespace fs = std::filesystem;

ContentFolder::ContentFolder(const fs::path& root) : _root(fs::weakly_canonical(fs::absolute(root))) {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(_root / "groups", ec)) {
        const std::string label = entry.path().filename().string();
        if (!entry.is_directory(ec) || !IsValidLabel(label) || !Resolve("groups/" + label + "/index.json")) continue;
        Json manifest = Reply::Success();
        manifest["label"] = label;
        manifest["files"] = Json::array();
        const std::string prefix = "groups/" + label + "/";
        for (const std::string& file : GroupFiles(label)) {
            std::ifstream in(_root / file, std::ios::binary);
            const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            manifest["files"].push_back({{"path", file.substr(prefix.size())}, {"size", bytes.size()}, {"sha256", Crypto::Sha256Hex(bytes)}});
        }
        GroupManifest group{manifest.dump(), {}};
        group.ETag = ETagOf(group.Text);
        _manifests.emplace(label, std::move(group));
    }
}

const GroupManifest* ContentFolder::Manifest(const std::string& label) const {
    const auto it = _manifests.find(label);
    return it == _manifests.end() ? nullptr : &it->second;
}

std::string ContentFolder::ETagOf(std::string_view bytes) { return "\"" + Crypto::Sha256Hex(bytes) + "\""; }

bool ContentFolder::IsSafeRelativePath(std::string_view relative) {
    if (relative.empty() || relative.size() > 512 || relative.front() == '/') return false;
    size_t start = 0;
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

std::optional<fs::path> ContentFolder::Resolve(std::string_view relative) const {
    if (!IsSafeRelativePath(relative)) return std::nullopt;
    std::error_code ec;
    const fs::path resolved = fs::canonical(_root / fs::path(relative), ec);
    if (ec) return std::nullopt;
    const auto [rootEnd, _] = std::mismatch(_root.begin(), _root.end(), resolved.begin(), resolved.end());
    if (rootEnd != _root.end()) return std::nullopt;  // a link pointed out of the folder
    if (!fs::is_regular_file(resolved, ec)) return std::nullopt;
    return resolved;
}

bool ContentFolder::IsValidLabel(const std::string& label) {
    if (label.empty() || label.size() > 64) return false;
    return std::all_of(label.begin(), label.end(), [](unsigned char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.';
    }) && label.front() != '.';
}

std::vector<std::string> ContentFolder::GroupFiles(const std::string& label) const {
    std::vector<std::string> files;
    if (!IsValidLabel(label)) return files;
    const fs::path group = _root / "groups" / label;
    std::error_code ec;
    if (!fs::is_directory(group, ec)) return files;
    for (auto it = fs::recursive_directory_iterator(group, ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        const std::string relative = fs::relative(it->path(), _root, ec).generic_string();
        if (it->is_regular_file(ec) && Resolve(relative)) files.push_back(relative);
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::string ContentFolder::MimeType(const fs::path& file) {
    static const std::map<std::string, std::string> TYPES{{".png", "image/png"},   {".jpg", "image/jpeg"},     {".jpeg", "image/jpeg"},
                                                          {".json", "application/json"}, {".txt", "text/plain"}, {".webp", "image/webp"}};
    auto it = TYPES.find(file.extension().string());
    return it == TYPES.end() ? "application/octet-stream" : it->second;
}

}  // namespace tilvo::server
