// The one reader of the asset-group format, as the game's loader, the server's start-up check and
// the content tool all use it: which paths and labels a group may have, which manifests are
// refused and why, and the checks of a whole group.
#include "engine/groups/GroupFormat.h"

#include "engine/serialization/Sha256.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

using tilvo::engine::GroupFile;
using tilvo::engine::GroupFormat;
using tilvo::engine::GroupLimits;
using tilvo::engine::GroupManifest;
using tilvo::engine::Sha256;
using nlohmann::json;

namespace {

// The start of a PNG file: signature and IHDR header of a picture of width x height.
std::string PngHeader(std::uint32_t width, std::uint32_t height) {
    std::string bytes("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
    for (const std::uint32_t side : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8) bytes += static_cast<char>((side >> shift) & 0xFF);
    return bytes + std::string("\x08\x06\0\0\0", 5);
}

// A group as the content tool writes it: one theme of 48 pictures and a thumbnail.
struct Group {
    std::map<std::string, std::string> files;

    Group() {
        files["index.json"] = R"({"label": "extra", "assets": ["Kiwi"]})";
        files["emoji-font-copyright.txt"] = "notice";
        json pictures = json::array();
        for (int i = 0; i < 48; ++i) {
            const std::string name = (i < 10 ? "0" : "") + std::to_string(i) + ".png";
            pictures.push_back(name);
            files["Kiwi/" + name] = PngHeader(256, 256) + std::to_string(i);
        }
        files["Kiwi/thumbnail.png"] = PngHeader(256, 256);
        files["Kiwi/theme.json"] = json{{"themeId", "tilvo.theme.kiwi"}, {"pictures", pictures}, {"thumbnail", "thumbnail.png"}}.dump();
    }
    json Manifest() const {
        json doc{{"label", "extra"}, {"themes", json::array()}, {"files", json::array()}};
        json theme{{"themeId", "tilvo.theme.kiwi"}, {"asset", "Kiwi"}, {"pictureCount", 48}, {"files", json::array()}};
        for (const auto& [path, bytes] : files) {
            doc["files"].push_back({{"path", path}, {"size", bytes.size()}, {"sha256", Sha256::Hex(bytes)}});
            if (path.starts_with("Kiwi/")) theme["files"].push_back(path);
        }
        doc["themes"].push_back(theme);
        return doc;
    }
    GroupFormat::FileReader Reader() const {
        return [this](const std::string& path, std::string& bytes) {
            const auto it = files.find(path);
            if (it == files.end()) return false;
            bytes = it->second;
            return true;
        };
    }
};

}  // namespace

TEST(GroupFormat, APathIsInsideTheGroupAtMost256CharactersAndAPictureTextOrJsonFile) {
    const std::string longest = "Kiwi/" + std::string(247, 'a') + ".png";
    ASSERT_EQ(longest.size(), 256u);
    const std::pair<std::string, bool> cases[] = {
        {"index.json", true},
        {"emoji-font-copyright.txt", true},
        {"Kiwi/00.png", true},
        {"Kiwi/00 \xC3\xA9t\xC3\xA9.png", true},  // a space and letters beyond ASCII
        {"a/b/c/theme.json", true},
        {longest, true},
        {"Kiwi/" + std::string(248, 'a') + ".png", false},
        {"Kiwi/" + std::string(290, 'a') + ".png", false},
        {"Kiwi/setup.exe", false},
        {"Kiwi/00.png.exe", false},
        {"Kiwi/00.PNG", false},
        {"Kiwi/thumbnail.jpg", false},
        {"Kiwi/readme", false},
        {"Kiwi/", false},
        {"", false},
        {"../outside.png", false},
        {"Kiwi/../../outside.png", false},
        {"Kiwi/./00.png", false},
        {"/tmp/kiwi.png", false},
        {".hidden.png", false},
        {"Kiwi/.hidden.json", false},
        {"Kiwi//00.png", false},
        {"Kiwi\\..\\00.png", false},
        {"C:/kiwi.png", false},
        {std::string("Kiwi/0\n0.png"), false},
        {std::string("Kiwi/0\x7F.png"), false},
    };
    for (const auto& [path, safe] : cases) EXPECT_EQ(GroupFormat::IsSafePath(path), safe) << path;
}

// A ".." part climbs out of the folder the path is read under, wherever it stands; dots inside a
// name are no such part. The game's loader and the server's content folder both read paths by
// these parts.
TEST(GroupFormat, APathWithADotDotPartAnywhereIsRefused) {
    const std::pair<std::string, bool> cases[] = {
        {"..", false},
        {"../index.json", false},
        {"Kiwi/../index.json", false},
        {"Kiwi/a/../../index.json", false},
        {"Kiwi/..", false},
        {"Kiwi/a..b.png", true},
        {"Kiwi/00.png..png", true},
    };
    for (const auto& [path, safe] : cases) {
        EXPECT_EQ(GroupFormat::HasSafeParts(path), safe) << path;
        if (path.ends_with(".png") || path.ends_with(".json")) {
            EXPECT_EQ(GroupFormat::IsSafePath(path), safe) << path;
        }
    }
}

TEST(GroupFormat, ALabelIsAShortNameOfLettersDigitsAndDotsDashesOrUnderscores) {
    const std::pair<std::string, bool> cases[] = {
        {"builtin", true}, {"extra", true},  {"world-2.b_C", true}, {std::string(64, 'a'), true}, {std::string(65, 'a'), false},
        {"", false},       {".extra", false}, {"..", false},        {"a/b", false},               {"a b", false},
        {"\xC3\xA9", false},
    };
    for (const auto& [label, valid] : cases) EXPECT_EQ(GroupFormat::IsValidLabel(label), valid) << label;
}

TEST(GroupFormat, AManifestIsReadIntoItsFilesAndThemes) {
    const Group group;
    GroupManifest manifest;
    ASSERT_EQ(GroupFormat::ParseManifest(group.Manifest().dump(2), "extra", {}, manifest), "");
    EXPECT_EQ(manifest.Label, "extra");
    EXPECT_EQ(manifest.Files.size(), 52u);
    EXPECT_EQ(manifest.Files.at("index.json").Size, group.files.at("index.json").size());
    EXPECT_EQ(manifest.Files.at("Kiwi/07.png").Sha256, Sha256::Hex(group.files.at("Kiwi/07.png")));
    ASSERT_EQ(manifest.Themes.size(), 1u);
    EXPECT_EQ(manifest.Themes[0].ThemeId, "tilvo.theme.kiwi");
    EXPECT_EQ(manifest.Themes[0].Asset, "Kiwi");
    EXPECT_EQ(manifest.Themes[0].PictureCount, 48);
    EXPECT_EQ(manifest.Themes[0].Files.size(), 50u);
}

TEST(GroupFormat, EachBrokenManifestIsRefusedWithItsReason) {
    const std::string tooLong = "Kiwi/" + std::string(290, 'a') + ".png";
    struct Case {
        const char* kind;
        std::function<void(json&)> edit;
        std::string refusal;
    };
    const auto add = [](json& doc, const std::string& path, json size = 10) {
        doc["files"].push_back({{"path", path}, {"size", size}, {"sha256", std::string(64, 'a')}});
    };
    const Case cases[] = {
        {"as the content tool writes it", [](json&) {}, ""},
        {"without themes", [](json& doc) { doc.erase("themes"); }, ""},
        {"not an object", [](json& doc) { doc = json::array(); }, "manifest without a file list"},
        {"files not a list", [](json& doc) { doc["files"] = "index.json"; }, "manifest without a file list"},
        {"another group's", [](json& doc) { doc["label"] = "world"; }, "manifest of another group"},
        {"no label", [](json& doc) { doc.erase("label"); }, "manifest of another group"},
        {"too many files", [&](json& doc) { for (int i = 0; i < 50; ++i) add(doc, "more/" + std::to_string(i) + ".png"); }, "more than 100 files"},
        {"an entry without a digest", [](json& doc) { doc["files"][0].erase("sha256"); }, "unreadable file entry"},
        {"a negative size", [](json& doc) { doc["files"][0]["size"] = -1; }, "unreadable file entry"},
        {"a size as text", [](json& doc) { doc["files"][0]["size"] = "10"; }, "unreadable file entry"},
        {"a path out of the group", [&](json& doc) { add(doc, "../outside.png"); },
         "path leaves the group folder or is no picture or manifest: ../outside.png"},
        {"a path of 300 characters", [&](json& doc) { add(doc, tooLong); }, "path leaves the group folder or is no picture or manifest: " + tooLong},
        {"a program", [&](json& doc) { add(doc, "Kiwi/setup.exe"); }, "path leaves the group folder or is no picture or manifest: Kiwi/setup.exe"},
        {"a digest in capitals", [](json& doc) { doc["files"][0]["sha256"] = std::string(64, 'A'); }, "bad digest for Kiwi/00.png"},
        {"a file over its limit", [&](json& doc) { add(doc, "big.png", 5000); }, "big.png larger than 4096 bytes"},
        {"a group over its limit", [&](json& doc) { for (int i = 0; i < 4; ++i) add(doc, "big/" + std::to_string(i) + ".png", 4000); },
         "group larger than 16384 bytes"},
        {"a file listed twice", [&](json& doc) { add(doc, "Kiwi/00.png"); }, "file listed twice: Kiwi/00.png"},
        {"no index",
         [](json& doc) {
             json files = json::array();
             for (const auto& file : doc["files"])
                 if (file["path"] != "index.json") files.push_back(file);
             doc["files"] = files;
         },
         "no index.json"},
        {"a theme list that is no list", [](json& doc) { doc["themes"] = "Kiwi"; }, "unreadable theme list"},
        {"a theme that is no object", [](json& doc) { doc["themes"].push_back(3); }, "unreadable theme entry"},
        {"a theme naming an unlisted file", [](json& doc) { doc["themes"][0]["files"].push_back("Kiwi/99.png"); },
         "a theme names a file the manifest does not list: Kiwi/99.png"},
    };
    GroupLimits limits;
    limits.MaxFiles = 100;
    limits.MaxFileBytes = 4096;
    limits.MaxGroupBytes = 16384;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        json doc = Group().Manifest();
        c.edit(doc);
        GroupManifest manifest;
        EXPECT_EQ(GroupFormat::ParseManifest(doc.dump(), "extra", limits, manifest), c.refusal);
    }
}

TEST(GroupFormat, AManifestTextBeyondItsLimitOrNestedTooDeepIsRefusedUnread) {
    GroupManifest manifest;
    GroupLimits limits;
    limits.MaxManifestBytes = 1000;
    EXPECT_EQ(GroupFormat::ParseManifest(Group().Manifest().dump(), "extra", limits, manifest), "manifest larger than 1000 bytes");
    EXPECT_EQ(GroupFormat::ParseManifest(std::string(500, '[') + std::string(500, ']'), "extra", {}, manifest), "manifest without a file list");
    EXPECT_EQ(GroupFormat::ParseManifest("{\"files\": [", "extra", {}, manifest), "manifest without a file list");
}

TEST(GroupFormat, AFileMatchesItsEntryAndAPictureItsHeaderWithinThePictureLimits) {
    struct Case {
        const char* path;
        std::string bytes;
        std::string refusal;
    };
    const Case cases[] = {
        {"Kiwi/00.png", PngHeader(256, 256), ""},
        {"Kiwi/00.png", PngHeader(2048, 1), ""},
        {"Kiwi/00.png", PngHeader(2049, 16), "Kiwi/00.png: picture of 2049x16 beyond 2048 pixels"},
        {"Kiwi/00.png", PngHeader(16, 70000), "Kiwi/00.png: picture of 16x70000 beyond 2048 pixels"},
        {"Kiwi/00.png", PngHeader(0, 16), "Kiwi/00.png: picture of 0x16 beyond 2048 pixels"},
        {"Kiwi/00.png", PngHeader(2048, 1024), ""},
        {"Kiwi/00.png", PngHeader(2048, 2048), "Kiwi/00.png: picture of 2048x2048 beyond 2097152 pixels in all"},
        {"Kiwi/00.png", "GIF89a" + std::string(64, '\0'), "Kiwi/00.png: not a PNG picture"},
        {"Kiwi/00.png", PngHeader(16, 16).substr(0, 20), "Kiwi/00.png: not a PNG picture"},
        {"notice.txt", "GIF89a", ""},  // only pictures are read as pictures
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refusal);
        const GroupFile entry{c.bytes.size(), Sha256::Hex(c.bytes)};
        EXPECT_EQ(GroupFormat::CheckFile(c.path, entry, c.bytes, {}), c.refusal);
    }
    const std::string bytes = PngHeader(16, 16);
    EXPECT_EQ(GroupFormat::CheckFile("a.png", {bytes.size() + 1, Sha256::Hex(bytes)}, bytes, {}), "size mismatch for a.png");
    EXPECT_EQ(GroupFormat::CheckFile("a.png", {bytes.size(), Sha256::Hex(bytes + "x")}, bytes, {}), "digest mismatch for a.png");
}

TEST(GroupFormat, AWholeGroupIsRefusedWhenAFileDiffersIsMissingOrIsNamedButNotListed) {
    struct Case {
        const char* kind;
        std::function<void(Group&)> before;  // before the manifest is made
        std::function<void(Group&)> after;   // behind the manifest's back
        std::string refusal;
    };
    const auto none = [](Group&) {};
    const Case cases[] = {
        {"as the content tool writes it", none, none, ""},
        {"a picture changed", none, [](Group& g) { g.files["Kiwi/03.png"][25] ^= 1; }, "digest mismatch for Kiwi/03.png"},
        {"a picture missing", none, [](Group& g) { g.files.erase("Kiwi/03.png"); }, "missing Kiwi/03.png"},
        {"a picture too large", [](Group& g) { g.files["Kiwi/03.png"] = PngHeader(4096, 4096); }, none,
         "Kiwi/03.png: picture of 4096x4096 beyond 2048 pixels"},
        {"a listed theme naming an unlisted picture",
         [](Group& g) { g.files["Kiwi/theme.json"] = R"({"pictures": ["00.png", "48.png"], "thumbnail": "thumbnail.png"})"; }, none,
         "a file the manifest does not list: Kiwi/48.png"},
        {"a theme naming a picture out of the group",
         [](Group& g) { g.files["Kiwi/theme.json"] = R"({"pictures": ["../index.json"]})"; }, none,
         "a file the manifest does not list: Kiwi/../index.json"},
        {"an unlisted thumbnail", [](Group& g) { g.files["Kiwi/theme.json"] = R"({"pictures": ["00.png"], "thumbnail": "cover.png"})"; }, none,
         "a file the manifest does not list: Kiwi/cover.png"},
        {"an unreadable theme", [](Group& g) { g.files["Kiwi/theme.json"] = R"({"pictures": "00.png"})"; }, none, "unreadable Kiwi/theme.json"},
        {"an index naming a theme the group lacks", [](Group& g) { g.files["index.json"] = R"({"assets": ["Kiwi", "Pear"]})"; }, none,
         "a file the manifest does not list: Pear/theme.json"},
        {"an unreadable index", [](Group& g) { g.files["index.json"] = R"({"assets": "Kiwi"})"; }, none, "unreadable index.json"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        Group group;
        c.before(group);
        GroupManifest manifest;
        ASSERT_EQ(GroupFormat::ReadManifest(group.Manifest(), "extra", {}, manifest), "");
        c.after(group);
        EXPECT_EQ(GroupFormat::CheckGroup(manifest, {}, group.Reader()), c.refusal);
    }
}
