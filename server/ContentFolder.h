// Read-only access to the content folder (the download host). Every path is checked twice:
// by its text (no "..", no absolute or hidden parts) and after resolving links, it must stay inside.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tilvo::server {

class ContentFolder {
public:
    static constexpr std::string_view MOUNT = "/downloads/";  // URL prefix of the folder's files

    explicit ContentFolder(const std::filesystem::path& root);

    static bool IsSafeRelativePath(std::string_view relative);
    std::optional<std::filesystem::path> Resolve(std::string_view relative) const;  // a regular file inside the folder
    std::vector<std::string> GroupFiles(const std::string& label) const;  // files of groups/<label>/, relative to the root
    static bool IsValidLabel(const std::string& label);
    static std::string MimeType(const std::filesystem::path& file);

private:
    std::filesystem::path _root;  // canonical
};

}  // namespace tilvo::server
