#include "app/InstallLayout.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using tilvo::InstallLayout;
namespace fs = std::filesystem;

namespace {
// A scratch tree per case: the binary's folder and whichever files the case lays out beside it.
struct Tree {
    fs::path root;
    explicit Tree(const std::string& name) : root(fs::temp_directory_path() / ("tilvo-layout-" + name + "-" + std::to_string(::getpid()))) {
        fs::remove_all(root);
        fs::create_directories(root);
    }
    ~Tree() { fs::remove_all(root); }
    void File(const fs::path& relative) const {
        fs::create_directories((root / relative).parent_path());
        std::ofstream(root / relative) << "x";
    }
};
}  // namespace

TEST(InstallLayoutTest, AnInstalledTreeWinsOverTheBuildTreesPlace) {
    struct Case {
        std::string name;
        std::vector<std::string> files;  // relative to the tree's root
        std::string binaryFolder;
        std::string content;  // expected, relative to the root
        std::string fonts;    // expected, relative to the root; empty: the system's
    };
    const std::vector<Case> cases = {
        {"installed", {"usr/share/tilvo/content/themes/builtin/manifest.json", "usr/share/tilvo/fonts/DejaVuSans.ttf"}, "usr/bin",
         "usr/share/tilvo/content", "usr/share/tilvo/fonts"},
        {"installed without fonts", {"opt/share/tilvo/content/licences/licences.json"}, "opt/bin", "opt/share/tilvo/content", ""},
        // The build tree: the binary in src/app, the content two folders up; no share/ beside it.
        {"build tree", {"build/content/themes/builtin/manifest.json"}, "build/src/app", "build/content", ""},
        // A fonts folder without the content is not an installed tree.
        {"stray fonts only", {"x/src/share/tilvo/fonts/DejaVuSans.ttf", "x/content/themes/a"}, "x/src/app", "x/content", ""},
    };
    for (const Case& c : cases) {
        const Tree tree(std::to_string(&c - cases.data()));
        for (const std::string& f : c.files) tree.File(f);
        fs::create_directories(tree.root / c.binaryFolder);
        const InstallLayout layout = InstallLayout::Find(tree.root / c.binaryFolder);
        EXPECT_EQ(layout.content, tree.root / c.content) << c.name;
        EXPECT_EQ(layout.fonts, c.fonts.empty() ? fs::path() : tree.root / c.fonts) << c.name;
    }
}

TEST(InstallLayoutTest, TheRunningBinarysFolderIsItsOwn) {
    // The test binary lives in the build tree like the game's: its folder holds it, and the
    // layout found from it is the build's content.
    const fs::path folder = InstallLayout::BinaryFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_TRUE(fs::exists(folder / "install_layout_tests"));
    EXPECT_TRUE(fs::is_directory(InstallLayout::ForThisBinary().content / "themes")) << InstallLayout::ForThisBinary().content;
}
