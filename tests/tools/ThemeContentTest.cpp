// What the content build writes for the game and what the server offers: every theme fills the
// largest board, every file of a group is in its manifest with its size and digest, the font's
// notice travels with each group, and the server's list matches the theme definitions.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <openssl/evp.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// The build's output, as against the source tree below that holds the definitions it was made
// from.
const fs::path Built = TILVO_THEME_CONTENT;
const fs::path Source = TILVO_SOURCE_DIR;
// Six faces of 4 x 4 cells are 96 cells, and two cells make a pair: 48.
constexpr int LargestBoardPairs = 48;  // the 4x4 cube
constexpr int PictureSize = 256;

// Binary mode, so that sizes and digests are taken over the exact bytes. A file that cannot be
// opened reads as an empty string.
std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Does not throw on bad input: the discarded value it gives fails the is_object and contains
// checks of the tests.
json ReadJson(const fs::path& path) { return json::parse(Read(path), nullptr, false); }

// Width and height from a PNG's header; {0, 0} for anything else.
std::pair<int, int> PngSize(const fs::path& path) {
    const std::string bytes = Read(path);
    // The 24 bytes are the 8 of the signature, 4 of chunk length, 4 of chunk type, then 4 each for
    // width and height, which puts those two at offsets 16 and 20.
    if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return {0, 0};
    // PNG numbers are big-endian: 00 00 01 00 gives 1 << 8 = 256. Without the casts a char of 0x80
    // or more could be negative and spoil the higher bits.
    auto be32 = [&](size_t at) {
        return (static_cast<unsigned char>(bytes[at]) << 24) | (static_cast<unsigned char>(bytes[at + 1]) << 16) |
               (static_cast<unsigned char>(bytes[at + 2]) << 8) | static_cast<unsigned char>(bytes[at + 3]);
    };
    return {be32(16), be32(20)};
}

// Gives 64 lower-case hex digits for the 32 bytes; the manifests must use the same case, as the
// strings are compared directly.
std::string Sha256Hex(const std::string& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
    std::string out;
    for (unsigned int i = 0; i < length; ++i) {
        // Two digits and the terminator. The width of 2 keeps leading zeros, so a byte of 10
        // becomes "0a".
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02x", digest[i]);
        out += hex;
    }
    return out;
}

}  // namespace

TEST(ThemeContent, EveryThemeFillsTheLargestBoardWithSharpPictures) {
    const json definitions = ReadJson(Source / "content/themes/themes.json");
    ASSERT_TRUE(definitions.contains("themes"));
    std::map<std::string, int> perLabel;
    std::set<std::string> ids;
    for (const auto& theme : definitions["themes"]) {
        const std::string label = theme["label"], asset = theme["asset"];
        SCOPED_TRACE(label + "/" + asset);
        // The insertion fails for an id seen before, so ids must be unique across all labels and
        // not just within one.
        EXPECT_TRUE(ids.insert(theme["themeId"].get<std::string>()).second);
        ++perLabel[label];
        const json manifest = ReadJson(Built / label / asset / "theme.json");
        ASSERT_TRUE(manifest.is_object());
        EXPECT_EQ(manifest["themeId"], theme["themeId"]);
        EXPECT_EQ(manifest["pictures"].size(), theme["pictures"].size());
        EXPECT_GE(manifest["pictures"].size(), static_cast<size_t>(LargestBoardPairs));
        for (const auto& picture : manifest["pictures"]) {
            // A missing file or one that is no PNG has the size {0, 0}, so this also proves that
            // each listed picture exists.
            EXPECT_EQ(PngSize(Built / label / asset / picture.get<std::string>()), std::make_pair(PictureSize, PictureSize)) << picture;
        }
        EXPECT_EQ(PngSize(Built / label / asset / "thumbnail.png"), std::make_pair(PictureSize, PictureSize));
    }
    EXPECT_GE(ids.size(), 8u);
    EXPECT_EQ(perLabel["builtin"], 3);
}

TEST(ThemeContent, EachGroupListsEveryFileWithItsSizeAndDigestAndCarriesTheFontNotice) {
    const std::string notice = Read(TILVO_EMOJI_FONT_NOTICE);
    EXPECT_EQ(Read(Built / "emoji-font-copyright.txt"), notice);
    int groups = 0;
    for (const auto& entry : fs::directory_iterator(Built)) {
        // Each folder is one group; plain files beside them, such as the notice checked above, are
        // passed over.
        if (!entry.is_directory()) continue;
        ++groups;
        const fs::path group = entry.path();
        SCOPED_TRACE(group.filename().string());
        EXPECT_EQ(Read(group / "emoji-font-copyright.txt"), notice);
        const json manifest = ReadJson(group / "manifest.json");
        ASSERT_TRUE(manifest.is_object());
        EXPECT_EQ(manifest["label"], group.filename().string());
        std::set<std::string> listed;
        for (const auto& file : manifest["files"]) {
            const std::string path = file["path"];
            const std::string bytes = Read(group / path);
            // A listed file that is missing reads as empty and so fails against any recorded size
            // but zero.
            EXPECT_EQ(file["size"], bytes.size()) << path;
            EXPECT_EQ(file["sha256"], Sha256Hex(bytes)) << path;
            listed.insert(path);
        }
        // Collected from the disk and compared as a whole, so a file left out of the manifest
        // fails just as a listed one that is absent. The paths are relative with forward slashes,
        // to match the manifest's on any platform.
        std::set<std::string> present;
        for (const auto& file : fs::recursive_directory_iterator(group))
            if (file.is_regular_file()) present.insert(fs::relative(file.path(), group).generic_string());
        // The manifest cannot list itself, since it would have to contain its own digest.
        present.erase("manifest.json");
        EXPECT_EQ(listed, present);
        const json index = ReadJson(group / "index.json");
        // The loop below uses one index for both lists, so unequal lengths must stop the test
        // here.
        ASSERT_EQ(manifest["themes"].size(), index["assets"].size());
        for (size_t i = 0; i < index["assets"].size(); ++i) {
            // Matched by position, so the manifest and the index must also agree on the order. A
            // theme of 48 pictures has 50 files.
            const json& theme = manifest["themes"][i];
            EXPECT_EQ(theme["asset"], index["assets"][i]);
            EXPECT_EQ(theme["files"].size(), theme["pictureCount"].get<size_t>() + 2);  // theme.json, thumbnail and pictures
        }
    }
    EXPECT_GE(groups, 2);
}

// content/server is kept in the repository; it is refreshed with the tilvo_server_content target.
TEST(ThemeContent, TheServersThemeListMatchesTheDefinitions) {
    const json definitions = ReadJson(Source / "content/themes/themes.json");
    const json list = ReadJson(Source / "content/server/themes.json");
    ASSERT_TRUE(list.contains("themes"));
    ASSERT_EQ(list["themes"].size(), definitions["themes"].size()) << "refresh it: cmake --build build/dev --target tilvo_server_content";
    // Also matched by position: the same themes in another order fail.
    for (size_t i = 0; i < list["themes"].size(); ++i) {
        const json& offered = list["themes"][i];
        const json& defined = definitions["themes"][i];
        SCOPED_TRACE(defined["themeId"].get<std::string>());
        EXPECT_EQ(offered["themeId"], defined["themeId"]);
        EXPECT_EQ(offered["name"], defined["asset"]);  // the name the game shows before the list arrives
        EXPECT_EQ(offered["description"], defined["description"]);
        EXPECT_EQ(offered["label"], defined["label"]);
        EXPECT_EQ(offered["pictureCount"], defined["pictures"].size());
        EXPECT_EQ(PngSize(Source / "content/server" / offered["thumbnail"].get<std::string>()), std::make_pair(PictureSize, PictureSize));
    }
}
