/*
 * Vets an asset group from the outside in: the manifest's shape and limits, then each listed
 * file's bytes, then the names used by the index and the themes. The checking functions return the
 * first reason for refusal as text, and an empty string means accepted. ReadManifest fills the
 * GroupManifest that CheckGroup later walks, so its paths are already vetted by then. Nothing is
 * kept between calls, and files are reached only through the reader the caller passes in.
 */
#include "engine/groups/GroupFormat.h"

#include "engine/core/JsonDepth.h"
#include "engine/serialization/Sha256.h"

#include <algorithm>
#include <cstdint>
#include <set>

namespace tilvo::engine {

namespace {

bool EndsWith(std::string_view text, std::string_view end) { return text.size() >= end.size() && text.substr(text.size() - end.size()) == end; }

// CheckFile compares digests as plain strings, so one spelling has to be fixed here; upper-case
// digits are refused.
bool IsHexDigest(const std::string& text) {
    return text.size() == 64 && std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

std::string Unlisted(const std::string& path) { return "a file the manifest does not list: " + path; }

}  // namespace

bool GroupFormat::IsValidLabel(std::string_view label) {
    // The emptiness test must come first, because front() on an empty view is undefined.
    return !label.empty() && label.size() <= MAX_LABEL_LENGTH && label.front() != '.' && std::all_of(label.begin(), label.end(), [](unsigned char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.';
    });
}

// Cuts the path at each "/" and tests the parts in turn. For "a//b" the first part is "a", then
// start and slash are both 2, which gives an empty part and a refusal.
bool GroupFormat::HasSafeParts(std::string_view relative) {
    if (relative.empty()) return false;
    std::size_t start = 0;
    while (true) {
        const std::size_t slash = relative.find('/', start);
        // After a trailing "/" start equals the length; substr allows that and yields an empty
        // part.
        const std::string_view part = relative.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        if (part.empty() || part.front() == '.') return false;  // also "..", hidden names, "a//b", a leading or trailing "/"
        // Read as unsigned so that UTF-8 bytes from 0x80 up are not negative and taken for control
        // characters.
        for (unsigned char c : part)
            if (c < 0x20 || c == 0x7F || c == '\\' || c == ':') return false;
        if (slash == std::string_view::npos) return true;
        start = slash + 1;
    }
}

bool GroupFormat::IsSafePath(std::string_view relative) {
    // The endings are case-sensitive, and an ending alone is not enough: ".png" passes that test
    // but fails HasSafeParts for its leading dot.
    return relative.size() <= MAX_PATH_LENGTH && (EndsWith(relative, ".png") || EndsWith(relative, ".json") || EndsWith(relative, ".txt")) &&
           HasSafeParts(relative);
}

std::string GroupFormat::ParseManifest(std::string_view text, const std::string& label, const GroupLimits& limits, GroupManifest& into) {
    // Tested before parsing, so oversized text never reaches the JSON parser. The result is
    // cleared here because ReadManifest, which otherwise does it, is not called.
    if (text.size() > limits.MaxManifestBytes) {
        into = {};
        return "manifest larger than " + std::to_string(limits.MaxManifestBytes) + " bytes";
    }
    return ReadManifest(ParseJsonDocument(text), label, limits, into);
}

// A refusal partway through leaves the entries read so far in `into`, so use it only when the
// returned string is empty.
std::string GroupFormat::ReadManifest(const nlohmann::json& manifest, const std::string& label, const GroupLimits& limits, GroupManifest& into) {
    into = {};
    if (!manifest.is_object() || !manifest.contains("files") || !manifest["files"].is_array()) return "manifest without a file list";
    // A label that is not a string compares unequal too, so it needs no type test of its own.
    if (!manifest.contains("label") || manifest["label"] != label) return "manifest of another group";
    if (manifest["files"].size() > limits.MaxFiles) return "more than " + std::to_string(limits.MaxFiles) + " files";
    into.Label = label;
    std::size_t total = 0;
    for (const auto& item : manifest["files"]) {
        // The unsigned test turns away negative and fractional sizes before the conversion to
        // size_t below.
        if (!item.is_object() || !item.contains("path") || !item["path"].is_string() || !item.contains("size") ||
            !item["size"].is_number_unsigned() || !item.contains("sha256") || !item["sha256"].is_string())
            return "unreadable file entry";
        const std::string path = item["path"];
        if (!IsSafePath(path)) return "path leaves the group folder or is no picture or manifest: " + path;
        GroupFile entry{item["size"].get<std::size_t>(), item["sha256"].get<std::string>()};
        if (!IsHexDigest(entry.Sha256)) return "bad digest for " + path;
        if (entry.Size > limits.MaxFileBytes) return path + " larger than " + std::to_string(limits.MaxFileBytes) + " bytes";
        // Each size has passed the per-file cap before it is added, and the sum is tested at every
        // step, so it cannot run far past the cap. By default 32 files of 4 MiB reach 128 MiB
        // exactly and pass; one more byte is refused.
        total += entry.Size;
        if (total > limits.MaxGroupBytes) return "group larger than " + std::to_string(limits.MaxGroupBytes) + " bytes";
        // emplace leaves an existing entry alone and reports false, which is how a repeated path
        // shows up.
        if (!into.Files.emplace(path, std::move(entry)).second) return "file listed twice: " + path;
    }
    if (!into.Files.contains(std::string(INDEX))) return "no index.json";

    // The themes tell which listed files are whose; the loader does not need them, but they must not
    // name a file the group does not bring.
    const auto themes = manifest.contains("themes") ? manifest["themes"] : nlohmann::json::array();
    // A manifest without themes is accepted, since the list then defaults to an empty array; only
    // a value of another type is refused.
    if (!themes.is_array()) return "unreadable theme list";
    for (const auto& item : themes) {
        if (!item.is_object() || (item.contains("files") && !item["files"].is_array())) return "unreadable theme entry";
        GroupTheme theme;
        // These three fields are optional: one that is missing or of the wrong type keeps its
        // default and does not refuse the group.
        if (item.contains("themeId") && item["themeId"].is_string()) theme.ThemeId = item["themeId"];
        if (item.contains("asset") && item["asset"].is_string()) theme.Asset = item["asset"];
        if (item.contains("pictureCount") && item["pictureCount"].is_number_integer()) theme.PictureCount = item["pictureCount"];
        for (const auto& file : item.value("files", nlohmann::json::array())) {
            if (!file.is_string()) return "unreadable theme entry";
            if (!into.Files.contains(file.get<std::string>())) return "a theme names a file the manifest does not list: " + file.get<std::string>();
            theme.Files.push_back(file);
        }
        into.Themes.push_back(std::move(theme));
    }
    return {};
}

std::string GroupFormat::CheckFile(const std::string& path, const GroupFile& entry, std::string_view bytes, const GroupLimits& limits) {
    // The cheap size comparison spares hashing bytes that cannot match.
    if (bytes.size() != entry.Size) return "size mismatch for " + path;
    if (Sha256::Hex(bytes) != entry.Sha256) return "digest mismatch for " + path;
    if (EndsWith(path, ".png")) {
        const std::string why = CheckPicture(bytes, limits.Pictures);
        if (!why.empty()) return path + ": " + why;
    }
    return {};
}

std::string GroupFormat::CheckPicture(std::string_view bytes, const PictureLimits& limits) {
    const PictureHeader header = PictureHeader::Read(bytes);
    if (header.Kind != PictureHeader::Format::Png) return "not a PNG picture";
    return header.Beyond(limits);
}

std::optional<std::vector<std::string>> GroupFormat::AssetNames(const nlohmann::json& index) {
    // No value means the index is unreadable, while an empty list means a valid index without
    // usable assets; CheckGroup refuses only the first.
    if (!index.is_object() || !index.contains("assets") || !index["assets"].is_array()) return std::nullopt;
    std::vector<std::string> names;
    for (const auto& name : index["assets"])
        if (name.is_string() && IsSafePath(name.get<std::string>() + "/theme.json")) names.push_back(name);
    return names;
}

// Works in two passes: first every listed file is read and checked, then the names in the index
// and the theme files are followed back to the manifest. The second pass parses only files whose
// bytes the first has verified.
std::string GroupFormat::CheckGroup(const GroupManifest& manifest, const GroupLimits& limits, const FileReader& read) {
    std::string index;
    for (const auto& [path, entry] : manifest.Files) {
        std::string bytes;
        if (!read(path, bytes)) return "missing " + path;
        if (std::string why = CheckFile(path, entry, bytes, limits); !why.empty()) return why;
        // Kept for the second pass, so the index is not read again; the other files' bytes are
        // dropped after their check.
        if (path == INDEX) index = std::move(bytes);
    }
    // The loader reads a downloaded group only through its manifest: a file named here but not
    // listed there makes it refuse the whole group.
    const auto names = AssetNames(ParseJsonDocument(index));
    if (!names) return "unreadable index.json";
    for (const std::string& name : *names) {
        const std::string themeFile = name + "/theme.json";
        std::string text;
        if (!manifest.Files.contains(themeFile)) return Unlisted(themeFile);
        if (!read(themeFile, text)) return "missing " + themeFile;
        const auto theme = ParseJsonDocument(text);
        if (!theme.is_object() || !theme.contains("pictures") || !theme["pictures"].is_array()) return "unreadable " + themeFile;
        std::vector<nlohmann::json> pictures(theme["pictures"].begin(), theme["pictures"].end());
        // The thumbnail is optional, but when present it goes through the same checks as the
        // pictures.
        if (theme.contains("thumbnail")) pictures.push_back(theme["thumbnail"]);
        for (const auto& picture : pictures) {
            if (!picture.is_string()) return "unreadable " + themeFile;
            // Picture names are relative to the theme's folder: "1.png" in theme "forest" must be
            // listed as "forest/1.png". The lookup is by exact text, so a name containing ".."
            // finds no match among vetted paths.
            const std::string path = name + "/" + picture.get<std::string>();
            if (!manifest.Files.contains(path)) return Unlisted(path);
        }
    }
    return {};
}

}  // namespace tilvo::engine
