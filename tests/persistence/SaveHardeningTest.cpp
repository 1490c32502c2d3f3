// Saves that are damaged, hostile or left half-written by a crash: the game never hangs on them,
// never overwrites them unseen, never restores a game no play can reach, and never writes a save
// its own reader would refuse.
#include "SaveFixture.h"
#include "SaveTrees.h"

#include "engine/core/Log.h"
#include "engine/serialization/AtomicFile.h"
#include "persistence/SerializationManager.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <functional>
#include <future>
#include <limits>

namespace tilvo {
namespace {

using engine::LogCapture;
using SaveHardening = testing::SaveFixture;

void WriteSaves() {
    SaveManager& saves = SaveManager::Current();
    auto local = testing::GameInProgress();
    saves.GetLocalData().Game = std::move(local->Game);
    saves.GetLocalData().Themes = local->Themes;
    saves.GetRemoteData().User = std::move(testing::SignedInAccount()->User);
    ASSERT_TRUE(saves.Save(SaveManager::SAVE_NAME));
}

// A directory iterator gives no fixed order, so the paths are sorted. The copies carry a stamp
// from the year down to the second in their names, so name order is age order and back() is the
// newest.
std::vector<std::filesystem::path> Copies(const std::filesystem::path& folder, const std::string& prefix) {
    std::vector<std::filesystem::path> found;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename().string().starts_with(prefix)) found.push_back(entry.path());
    std::sort(found.begin(), found.end());
    return found;
}

TEST_F(SaveHardening, ADamagedSaveIsMovedAsideOnceAndTheOtherTreeStays) {
    WriteSaves();
    std::string bytes;
    {
        std::ifstream in(LocalPath(), std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    for (int run = 0; run < 5; ++run) {
        SaveManager::ResetForTests();
        std::string damaged = bytes;
        damaged[damaged.size() - 1] ^= 0x01;  // the last block's padding no longer decrypts
        {
            std::ofstream out(LocalPath(), std::ios::binary | std::ios::trunc);
            out << damaged;
        }
        SetNow(testing::FixedNow + run * engine::TicksPerSecond);
        LogCapture log;
        SaveManager& saves = SaveManager::Current();
        ASSERT_EQ(saves.DamagedCopies().size(), 1u);
        const std::string copy = saves.DamagedCopies()[0];
        EXPECT_TRUE(log.Contains(engine::LogLevel::Warning,
                                 "SAVEMGR The save " + LocalPath() + " could not be read; kept it as " + copy + " and starting afresh"));
        std::ifstream in(copy, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), damaged) << "the copy is the file as it was";
        EXPECT_TRUE(saves.TakeDamagedNotice());
        EXPECT_FALSE(saves.TakeDamagedNotice()) << "the player is told once";
        EXPECT_EQ(saves.GetLocalData().Game->moves, 0) << "a fresh start";
        EXPECT_EQ(saves.GetRemoteData().User->Name, "Ada") << "the account tree was readable and stays";
    }
    // The next start finds a sound save: nothing more is moved aside.
    EXPECT_TRUE(Restart().DamagedCopies().empty());
    EXPECT_FALSE(SaveManager::Current().TakeDamagedNotice());
}

// Each file keeps the copies of its last three damages, the newest, whatever the other file has.
TEST_F(SaveHardening, OnlyTheLastThreeDamagedCopiesOfEachSaveAreKept) {
    WriteSaves();
    std::string bytes;
    {
        std::ifstream in(RemotePath(), std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    bytes[bytes.size() - 1] ^= 0x01;  // the last block's padding no longer decrypts
    const auto damage = [&](const std::string& path) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << bytes;
    };
    damage(LocalPath());  // one copy of the other file, made first: the oldest in the folder
    Restart();
    for (int run = 1; run <= 5; ++run) {
        damage(RemotePath());
        SetNow(testing::FixedNow + run * engine::TicksPerSecond);
        ASSERT_EQ(Restart().DamagedCopies().size(), 1u) << run;
    }
    std::vector<std::string> names;
    for (const auto& copy : Copies(SavesFolder(), "tilvo.remote.save.damaged-")) names.push_back(copy.filename().string());
    EXPECT_EQ(names, (std::vector<std::string>{"tilvo.remote.save.damaged-20241217T024003Z", "tilvo.remote.save.damaged-20241217T024004Z",
                                               "tilvo.remote.save.damaged-20241217T024005Z"}));
    EXPECT_EQ(Copies(SavesFolder(), "tilvo.local.save.damaged-").size(), 1u) << "the other file's copy is its own";
}

TEST_F(SaveHardening, AFifoOrAnOversizedFileInPlaceOfASaveIsRefusedWithoutHanging) {
    std::filesystem::create_directories(SavesFolder());
    ASSERT_EQ(::mkfifo(LocalPath().c_str(), 0600), 0);
    {
        std::ofstream big(RemotePath(), std::ios::binary);
        // Seeking 16 bytes past the limit and writing one byte gives a file of 4194304 + 17 =
        // 4194321 bytes, just over what the reader accepts.
        big.seekp(static_cast<std::streamoff>(SerializationManager::MAX_SAVE_FILE_BYTES) + 16);
        big.put('\0');  // sparse: large on paper, nothing to read
    }
    // Bounded: a blocking open of the FIFO would keep the start-up waiting for a writer for ever.
    auto started = std::async(std::launch::async, [] { return SaveManager::Current().DamagedCopies().size(); });
    // A future from std::async waits for its task when it is destroyed, so leaving through FAIL
    // with the thread still blocked would hang the whole test run.
    if (started.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        // Let the blocked open go on (a writer appears, then leaves), so the test itself ends.
        const int writer = ::open(LocalPath().c_str(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0) ::close(writer);
        FAIL() << "the start-up hangs on a FIFO";
    }
    EXPECT_EQ(started.get(), 2u);
    EXPECT_FALSE(std::filesystem::exists(LocalPath()) && !std::filesystem::is_regular_file(LocalPath()));
    EXPECT_EQ(Copies(SavesFolder(), "tilvo.remote.save.damaged-").size(), 1u);
    auto read = engine::AtomicFile::Read(Copies(SavesFolder(), "tilvo.remote.save.damaged-")[0], SerializationManager::MAX_SAVE_FILE_BYTES);
    ASSERT_FALSE(read);
    EXPECT_NE(read.Error().find("more than the 4194304 it may hold"), std::string::npos) << read.Error();
}

TEST_F(SaveHardening, StaleTemporariesOfTheAtomicWriterAreRemovedAtStartUpAndNothingElse) {
    std::filesystem::create_directories(SavesFolder());
    // The name is that of a save, then twelve hexadecimal digits and .tmp. The other file shares
    // just the extension, so a clean-up that went by .tmp alone would fail here.
    const auto stale = SavesFolder() / "tilvo.local.save.0123456789ab.tmp";
    const auto other = SavesFolder() / "notes.tmp";
    std::ofstream(stale) << "half a save";
    std::ofstream(other) << "not ours";
    SaveManager::Current();
    EXPECT_FALSE(std::filesystem::exists(stale));
    EXPECT_TRUE(std::filesystem::exists(other));
}

// One way to spoil the sound game: breakIt changes the tree in memory, and why is the text
// expected between the parentheses of the warning.
struct BrokenGame {
    const char* name;
    std::function<void(GameData&)> breakIt;
    const char* why;
};

TEST_F(SaveHardening, ARestoredGameThatBreaksTheRulesIsNotRestoredAndTheStatisticsStay) {
    const BrokenGame cases[] = {
        {"matches above the total", [](GameData& g) { g.matches = 59; }, "matches 59 of 12"},
        {"NaN time", [](GameData& g) { g.elapsedTime = std::numeric_limits<float>::quiet_NaN(); }, "elapsed time nan"},
        {"negative time", [](GameData& g) { g.elapsedTime = -5; }, "elapsed time -5"},
        {"negative counter", [](GameData& g) { g.moves = -3; }, "a negative counter"},
        {"picture past the theme", [](GameData& g) { g.pieces->Find("Piece23")->pictureIndex = 48; }, "picture 48 out of range"},
        {"picture below zero", [](GameData& g) { g.pieces->Find("Piece23")->pictureIndex = -1; }, "picture -1 out of range"},
        {"a picture on three pieces", [](GameData& g) { g.pieces->Find("Piece23")->pictureIndex = 3; }, "picture 3 not on one pair"},
        {"a piece missing", [](GameData& g) { g.pieces->Clear(); g.AddPieceData("Piece0", 0, false); }, "1 pieces for 12 pairs"},
        {"found pairs and matches disagree", [](GameData& g) { g.matches = 3; g.moves = 9; g.bestMatchStreak = 3; }, "2 pairs found but 3 matches counted"},
        {"total unlike the board", [](GameData& g) { g.totalMatches = 30; }, "total matches 30 on a board of 12 pairs"},
    };
    for (const BrokenGame& broken : cases) {
        SCOPED_TRACE(broken.name);
        Restart();
        WriteSaves();
        broken.breakIt(*SaveManager::Current().GetLocalData().Game);
        ASSERT_TRUE(SaveManager::Current().SaveLocalData(SaveManager::SAVE_NAME));
        LogCapture log;
        SaveManager& saves = Restart();
        EXPECT_TRUE(log.Contains(engine::LogLevel::Warning,
                                 std::string("SAVEMGR The saved game breaks the rules (") + broken.why + "); starting afresh"));
        EXPECT_EQ(saves.GetLocalData().Game->moves, 0);
        EXPECT_TRUE(saves.GetLocalData().Game->pieces->Empty());
        EXPECT_EQ(saves.GetRemoteData().User->gameStats->Stats.size(), 2u);
        EXPECT_TRUE(saves.DamagedCopies().empty()) << "a readable save is no damaged one";
    }
    // The sound game itself comes back whole, its pictures from all over the theme's list; with the
    // theme's count unknown the largest theme of the catalogue bounds them, else only zero does.
    const std::pair<std::function<void(LocalData&)>, bool> restored[] = {
        {[](LocalData&) {}, true},
        {[](LocalData& l) { l.Themes[1].pictureCount = 0; }, true},
        {[](LocalData& l) { l.Themes[1].pictureCount = 0; l.Themes[0].pictureCount = 40; }, false},
        {[](LocalData& l) { l.Themes.clear(); }, true},
    };
    for (const auto& [change, whole] : restored) {
        Restart();
        WriteSaves();
        change(SaveManager::Current().GetLocalData());
        ASSERT_TRUE(SaveManager::Current().SaveLocalData(SaveManager::SAVE_NAME));
        const GameData& game = *Restart().GetLocalData().Game;
        EXPECT_EQ(game.matches, whole ? 2 : 0);
        if (whole) {
            EXPECT_EQ(game.pieces->Find("Piece23")->pictureIndex, 47);
        }
    }
}

TEST_F(SaveHardening, TheWriterNeverWritesASaveItsReaderWouldRefuseAndTheOldFileStays) {
    WriteSaves();
    // Restart() replaces the manager, so this reference must not be used after it; the tree is
    // fetched again below before its next change.
    UserData& user = *SaveManager::Current().GetRemoteData().User;
    // Just under the reader's bound: written and read back.
    user.Name.assign(SerializationManager::MAX_SAVE_FILE_BYTES - 64 * 1024, 'n');
    // The name takes 4194304 - 65536 = 4128768 characters, which leaves 64 KiB for the rest of the
    // tree and for what the file format adds.
    ASSERT_TRUE(SaveManager::Current().SaveRemoteData(SaveManager::SAVE_NAME));
    EXPECT_EQ(Restart().GetRemoteData().User->Name.size(), SerializationManager::MAX_SAVE_FILE_BYTES - 64 * 1024);
    // Beyond it: refused, and the file on disk is still the last good one.
    LogCapture log;
    // The name alone now equals the limit, so together with the rest of the tree the file would be
    // over it.
    SaveManager::Current().GetRemoteData().User->Name.assign(SerializationManager::MAX_SAVE_FILE_BYTES, 'n');
    EXPECT_FALSE(SaveManager::Current().SaveRemoteData(SaveManager::SAVE_NAME));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Failed to save data to " + RemotePath()));
    SaveManager& again = Restart();
    EXPECT_EQ(again.GetRemoteData().User->Name.size(), SerializationManager::MAX_SAVE_FILE_BYTES - 64 * 1024);
    EXPECT_TRUE(again.DamagedCopies().empty());
}

}  // namespace
}  // namespace tilvo
