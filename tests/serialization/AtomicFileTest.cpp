/*
 * Writes, replaces and reads small files in a folder of the test's own, checking that a target
 * holds either its old content or the whole new one. Failures are brought about by faults passed
 * to AtomicFile::Write and by real obstacles such as a directory in the way. After the writes the
 * tests also count the folder's entries, since a leftover temporary file would not show in the
 * target's content.
 */
#include "engine/serialization/AtomicFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using namespace tilvo::engine;
namespace fs = std::filesystem;

namespace {

class AtomicFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name keep tests that run at the same time out of each
        // other's folders.
        _folder = fs::temp_directory_path() / ("tilvo-atomic-" + std::to_string(::getpid()) + "-" +
                                               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process ids get reused, so a folder left by an interrupted run is cleared first;
        // leftovers would upset the entry counts.
        fs::remove_all(_folder);
        fs::create_directories(_folder);
    }
    void TearDown() override { fs::remove_all(_folder); }

    std::string Text(const fs::path& path) {
        const auto bytes = AtomicFile::Read(path);
        // A failed read is recorded but does not end the helper, so the next line returns an empty
        // string rather than taking a value that is not there.
        EXPECT_TRUE(bytes) << bytes.Error();
        return bytes ? std::string(bytes.Value().begin(), bytes.Value().end()) : std::string();
    }
    // Counts only what lies directly in the folder; a directory is one entry whatever it holds.
    std::size_t Entries() { return static_cast<std::size_t>(std::distance(fs::directory_iterator(_folder), fs::directory_iterator())); }

    fs::path _folder;
};

}  // namespace

TEST_F(AtomicFileTest, WritesAndReplacesWholeFiles) {
    const fs::path target = _folder / "tilvo.local.save";
    ASSERT_TRUE(AtomicFile::Write(target, std::string_view("first save")));
    EXPECT_EQ(Text(target), "first save");
    // The new text is shorter on purpose: writing over the old bytes in place would leave "2ndst
    // save".
    ASSERT_TRUE(AtomicFile::Write(target, std::string_view("2nd")));
    EXPECT_EQ(Text(target), "2nd");
    // Empty content is a valid write: the file stays, and reading it succeeds with no bytes.
    ASSERT_TRUE(AtomicFile::Write(target, std::string_view()));
    EXPECT_EQ(Text(target), "");
    EXPECT_EQ(Entries(), 1u);  // no temporary file left behind
}

TEST_F(AtomicFileTest, AFailedWriteLeavesTheOldFileLoadable) {
    const fs::path target = _folder / "tilvo.remote.save";
    ASSERT_TRUE(AtomicFile::Write(target, std::string_view("the previous save")));
    struct Case {
        AtomicFile::Fault fault;
        const char* error;
    };
    // One fault for each stage of a write: storing the bytes, syncing them and renaming over the
    // target. All three cases share one target, so the old save must survive each failure in turn.
    for (const Case c : {Case{AtomicFile::Fault::Write, "No space left on device"}, Case{AtomicFile::Fault::Sync, "Input/output error"},
                         Case{AtomicFile::Fault::Rename, "cannot replace"}}) {
        const auto written = AtomicFile::Write(target, std::string_view("a new save that never lands"), c.fault);
        ASSERT_FALSE(written);
        EXPECT_NE(written.Error().find(c.error), std::string::npos) << written.Error();
        EXPECT_EQ(Text(target), "the previous save");
        // The one entry is the target, so a failed write has to remove its temporary file too.
        EXPECT_EQ(Entries(), 1u);
    }
}

TEST_F(AtomicFileTest, UnwritablePlacesFailWithADescription) {
    // A directory where the file should be: the rename fails, the directory stays as it was.
    const fs::path occupied = _folder / "saves";
    fs::create_directories(occupied / "inner");
    const auto overDirectory = AtomicFile::Write(occupied, std::string_view("x"));
    ASSERT_FALSE(overDirectory);
    EXPECT_NE(overDirectory.Error().find("cannot replace " + occupied.string()), std::string::npos) << overDirectory.Error();
    // The inner folder shows that the directory kept its contents and was not emptied or
    // recreated.
    EXPECT_TRUE(fs::is_directory(occupied / "inner"));

    // Write does not create missing parent folders; it reports the system's error instead.
    const auto missingFolder = AtomicFile::Write(_folder / "missing" / "f", std::string_view("x"));
    ASSERT_FALSE(missingFolder);
    EXPECT_NE(missingFolder.Error().find("No such file or directory"), std::string::npos) << missingFolder.Error();
    // The one entry is the "saves" directory, so neither failed write left anything beside it.
    EXPECT_EQ(Entries(), 1u);
}

TEST_F(AtomicFileTest, ReadingAMissingFileOrAFolderFails) {
    const auto missing = AtomicFile::Read(_folder / "nothing.save");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.Error(), "cannot open " + (_folder / "nothing.save").string() + ": No such file or directory");
    // On POSIX systems a directory can be opened for reading, so it is refused for not being a
    // regular file, with a message other than that for a missing path.
    const auto folder = AtomicFile::Read(_folder);
    ASSERT_FALSE(folder);
    EXPECT_EQ(folder.Error(), "cannot read " + _folder.string() + ": not a regular file");
}
