// Read-only access to the content folder (the download host). Every path is checked twice:
// by its text (no "..", no absolute or hidden parts) and after resolving links, it must stay inside.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace tilvo::server {

// A group's manifest.json as the content tool wrote it (docs/content-groups.md), checked against
// the group's files once at start-up: a group that changes on disk afterwards no longer matches
// it and is refused by the game.
struct GroupManifest {
    std::string Text;  // the file's bytes, served unchanged
    std::string ETag;  // quoted SHA-256 of Text
};

class ContentFolder {
public:
    static constexpr std::string_view MOUNT = "/downloads/";  // URL prefix of the folder's files

    explicit ContentFolder(const std::filesystem::path& root);

    static bool IsSafeRelativePath(std::string_view relative);
    static std::string UrlPath(std::string_view relative);  // percent-encoded for a URL, "/" kept
    std::optional<std::filesystem::path> Resolve(std::string_view relative) const;  // a regular file inside the folder
    static bool IsValidLabel(const std::string& label);
    const GroupManifest* Manifest(const std::string& label) const;  // groups/<label>/ with a matching manifest.json
    const std::map<std::string, GroupManifest>& Manifests() const { return _manifests; }
    static std::string ETagOf(std::string_view bytes);  // quoted SHA-256
    static std::string MimeType(const std::filesystem::path& file);

private:
    std::string CheckManifest(const std::string& label, const std::string& text) const;  // why it cannot be served, or empty

    std::filesystem::path _root;  // canonical
    std::map<std::string, GroupManifest> _manifests;
};

}  // namespace tilvo::server
