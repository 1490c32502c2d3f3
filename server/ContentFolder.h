// Read-only access to the content folder (the download host). Every path is checked twice:
// by its text (no "..", no absolute or hidden parts) and after resolving links, it must stay inside.
#pragma once

#include "engine/groups/GroupFormat.h"

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace tilvo::server {

// A group's manifest.json as the content tool wrote it (docs/content-groups.md). At start-up the
// group is checked with the game's own reader (engine/groups/GroupFormat): a group the game would
// refuse keeps the server from starting. A group that changes on disk afterwards no longer matches
// its manifest and is refused by the game.
struct PublishedGroup {
    std::string Text;  // the file's bytes, served unchanged
    std::string ETag;  // quoted SHA-256 of Text
    engine::GroupManifest Manifest;
};

class ContentFolder {
public:
    static constexpr std::string_view MOUNT = "/downloads/";  // URL prefix of the folder's files
    // A path of the folder: at most "groups/<label>/<a group's path>" long.
    static constexpr std::size_t MAX_PATH_LENGTH = 8 + engine::GroupFormat::MAX_LABEL_LENGTH + engine::GroupFormat::MAX_PATH_LENGTH;

    // Throws std::runtime_error naming the group and the reason when a group would be refused.
    explicit ContentFolder(const std::filesystem::path& root);

    static bool IsSafeRelativePath(std::string_view relative);
    static std::string UrlPath(std::string_view relative);  // percent-encoded for a URL, "/" kept
    std::optional<std::filesystem::path> Resolve(std::string_view relative) const;  // a regular file inside the folder
    // The same for any read-only folder served as files: `root` canonical.
    static std::optional<std::filesystem::path> ResolveInside(const std::filesystem::path& root, std::string_view relative);
    const PublishedGroup* Group(const std::string& label) const;                    // groups/<label>/ with its manifest.json
    // A file the published group's manifest lists.
    std::optional<std::filesystem::path> ResolveGroupFile(const std::string& label, const std::string& path) const;
    static std::string ETagOf(std::string_view bytes);  // quoted SHA-256
    static std::string MimeType(const std::filesystem::path& file);

private:
    std::string CheckGroup(const std::string& label, PublishedGroup& group) const;  // why the game would refuse it, or empty
    void WarnUnlisted(const std::string& label, const PublishedGroup& group) const;

    std::filesystem::path _root;  // canonical
    std::map<std::string, PublishedGroup> _groups;
};

}  // namespace tilvo::server
