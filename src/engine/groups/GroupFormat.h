// The asset-group format (docs/content-groups.md), read in this one place by the game's loader,
// the download host at start-up and the content tool: which labels and paths a group may have,
// the shape and limits of its manifest.json, and the checks each of its files passes. A group this
// refuses is refused whole by the game, and the server does not start with it.
#pragma once

#include "engine/core/PictureHeader.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tilvo::engine {

// What a group may be; anything beyond is refused. The defaults are what the game accepts.
struct GroupLimits {
    std::size_t MaxManifestBytes = 256u << 10;
    std::size_t MaxFiles = 4096;
    std::size_t MaxFileBytes = 4u << 20;
    std::size_t MaxGroupBytes = 128u << 20;
    PictureLimits Pictures{};  // the limit of every picture the game decodes
};

struct GroupFile {
    std::size_t Size = 0;
    std::string Sha256;  // 64 lower-case hex digits
};

struct GroupTheme {
    std::string ThemeId;
    std::string Asset;  // its folder in the group
    int PictureCount = 0;
    std::vector<std::string> Files;  // each of them listed in the manifest's files
};

// A manifest.json that passed its checks.
struct GroupManifest {
    std::string Label;
    std::map<std::string, GroupFile> Files;  // by path inside the group; never the manifest itself
    std::vector<GroupTheme> Themes;
};

class GroupFormat {
public:
    static constexpr std::size_t MAX_LABEL_LENGTH = 64;
    static constexpr std::size_t MAX_PATH_LENGTH = 256;
    static constexpr std::string_view MANIFEST = "manifest.json";
    static constexpr std::string_view INDEX = "index.json";

    // Reads a file of the group by its path inside it; false when there is no such file.
    using FileReader = std::function<bool(const std::string& path, std::string& bytes)>;

    static bool IsValidLabel(std::string_view label);     // 1 to 64 of A-Z a-z 0-9 _ - ., not starting with "."
    static bool HasSafeParts(std::string_view relative);  // "/"-separated parts, none empty or starting with ".", no "\", ":" or control characters
    static bool IsSafePath(std::string_view relative);    // HasSafeParts, at most 256 characters, ends in .png, .json or .txt

    // The manifest of group `label` into `into`; the reason it is refused, or empty.
    static std::string ParseManifest(std::string_view text, const std::string& label, const GroupLimits& limits, GroupManifest& into);
    static std::string ReadManifest(const nlohmann::json& manifest, const std::string& label, const GroupLimits& limits, GroupManifest& into);

    // One file's bytes against its entry (size, digest, a PNG's header); the reason, or empty.
    static std::string CheckFile(const std::string& path, const GroupFile& entry, std::string_view bytes, const GroupLimits& limits);
    // Signature and header only: a picture that claims to be huge is refused before it is decoded.
    static std::string CheckPicture(std::string_view bytes, const PictureLimits& limits);

    // The theme folders index.json names, in load order (names that make no safe path are left
    // out); nothing when it is no index.
    static std::optional<std::vector<std::string>> AssetNames(const nlohmann::json& index);

    // A whole group as the game reads it: every listed file there and passing CheckFile, and every
    // file that index.json and each theme.json name listed. The reason it is refused, or empty.
    static std::string CheckGroup(const GroupManifest& manifest, const GroupLimits& limits, const FileReader& read);
};

}  // namespace tilvo::engine
