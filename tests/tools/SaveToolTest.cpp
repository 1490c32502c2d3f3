/*
 * Runs the save tool in process on files that the game's own save manager wrote, and checks its
 * exit code, output and messages. Most data takes one path: WriteGameSaves fills the live trees
 * and saves them, RunTool reads or replaces the files, and Restart loads them again as the next
 * start of the game would. The expected scores, names and piece counts come from the sample trees
 * of the test support code.
 */
#include "SaveFixture.h"
#include "SaveTool.h"
#include "SaveTrees.h"

#include "engine/serialization/AtomicFile.h"
#include "engine/serialization/Json.h"
#include "engine/serialization/NrbfRecordWriter.h"
#include "persistence/DeviceId.h"
#include "persistence/SerializationManager.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>

namespace tilvo {
namespace {

struct Result {
    int code;
    std::string out;
    std::string err;
};

// String streams stand in for stdout and stderr, fresh for each call, so a test can tell the
// tool's result from its complaints.
Result RunTool(const std::vector<std::string>& args) {
    std::ostringstream out;
    std::ostringstream err;
    const int code = SaveTool::Run(args, out, err);
    return {code, out.str(), err.str()};
}

using SaveToolTest = testing::SaveFixture;

// Saves as the game writes them: through the save manager.
void WriteGameSaves() {
    // Only these three branches are moved out of the samples; the rest of both trees, such as the
    // metadata, stays as the manager made it.
    SaveManager& saves = SaveManager::Current();
    auto local = testing::GameInProgress();
    auto remote = testing::SignedInAccount();
    saves.GetLocalData().Game = std::move(local->Game);
    saves.GetRemoteData().User = std::move(remote->User);
    saves.GetRemoteData().Social = std::move(remote->Social);
    ASSERT_TRUE(saves.Save(SaveManager::SAVE_NAME));
}

TEST_F(SaveToolTest, DumpShowsTheTreeWithPiecesAndMasksCredentials) {
    WriteGameSaves();
    const Result local = RunTool({"dump", LocalPath()});
    ASSERT_EQ(local.code, 0) << local.err;
    // The ordered type keeps the keys as the tool printed them. The plain json type sorts them and
    // would put Game before Metadata, which would defeat the order check below.
    const auto localJson = nlohmann::ordered_json::parse(local.out);
    EXPECT_EQ(localJson["Game"]["score"], 440);
    EXPECT_EQ(localJson["Game"]["pieces"].size(), 24u);
    EXPECT_EQ(localJson["Game"]["pieces"]["Piece3"]["matched"], true);
    // Looked up in the raw text, because parsing would hide how the number was printed, for
    // instance with extra digits.
    EXPECT_NE(local.out.find("\"elapsedTime\": 83.52"), std::string::npos);
    EXPECT_EQ(localJson.begin().key(), "Metadata");  // declaration order, not sorted

    const Result remote = RunTool({"dump", RemotePath()});
    ASSERT_EQ(remote.code, 0) << remote.err;
    const auto remoteJson = nlohmann::ordered_json::parse(remote.out);
    EXPECT_EQ(remoteJson["User"]["Name"], "Ada");
    EXPECT_EQ(remoteJson["User"]["Password"], "********");
    EXPECT_EQ(remoteJson["User"]["AuthToken"], "********");
    EXPECT_EQ(remoteJson["Social"]["GToken"], "********");
    EXPECT_EQ(remoteJson["User"]["gameStats"]["Stats"][0]["BestScore"], 1830);
    // Searching the whole output also catches a secret printed under some other key than the three
    // masked ones.
    for (const char* secret : {"hunter2", "tok-abc", "g-token"}) EXPECT_EQ(remote.out.find(secret), std::string::npos) << secret;
}

TEST_F(SaveToolTest, DecryptAndEncryptAreInverseAndCreateMakesSavesTheGameTakes) {
    WriteGameSaves();
    const std::string payload = (Folder() / "local.nrbf").string();
    const std::string sealed = (Folder() / "again.save").string();
    ASSERT_EQ(RunTool({"decrypt", LocalPath(), payload}).code, 0);
    auto bytes = engine::AtomicFile::Read(payload);
    ASSERT_TRUE(bytes);
    // The decrypted file must be, byte for byte, what the serializer makes of the live tree.
    EXPECT_EQ(bytes.Value(), SerializationManager::Serialize(SaveManager::Current().GetLocalData()));
    ASSERT_EQ(RunTool({"encrypt", payload, sealed}).code, 0);
    // Compares the dumps of both files, so it asks for equal trees and says nothing about equal
    // encrypted bytes.
    EXPECT_EQ(RunTool({"dump", sealed}).out, RunTool({"dump", LocalPath()}).out);

    // A support reset: fresh saves in place of the player's, taken at the next start.
    ASSERT_EQ(RunTool({"create", "local", LocalPath()}).code, 0);
    ASSERT_EQ(RunTool({"create", "remote", RemotePath()}).code, 0);
    DeviceId::ResetForTests();
    SaveManager& saves = Restart();
    // The saves written above held a score of 440 and 24 pieces, so zero and an empty board show
    // that the created file was the one loaded.
    EXPECT_EQ(saves.GetLocalData().Game->score, 0);
    EXPECT_TRUE(saves.GetLocalData().Game->pieces->Empty());
    EXPECT_EQ(saves.GetRemoteData().User->Name, "guest");
    EXPECT_EQ(saves.GetRemoteData().User->LocalId, DeviceId::Get());  // the device's own id, filled in on load
}

TEST_F(SaveToolTest, DumpReadsTheCopyTheGameSetAsideOfASaveItCouldNotRead) {
    WriteGameSaves();
    // A stream that decrypts and parses, but whose root is no save tree: the game cannot use it.
    const GameData& game = *SaveManager::Current().GetLocalData().Game;
    auto sealed = SerializationManager().Encrypt(engine::NrbfRecordWriter::Write(game));
    ASSERT_TRUE(sealed);
    ASSERT_TRUE(engine::AtomicFile::Write(LocalPath(), std::span<const std::uint8_t>(sealed.Value())));

    // The restart moves the unusable file away: its old path is free again and DamagedCopies tells
    // where it went.
    SaveManager& saves = Restart();
    ASSERT_EQ(saves.DamagedCopies().size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(LocalPath()));
    const Result dump = RunTool({"dump", saves.DamagedCopies()[0]});
    // A mixed outcome: the exit code and message report a failure, yet the tree is still printed,
    // with the root's class under "__class__", so the player's progress can be read from the copy.
    EXPECT_EQ(dump.code, 1);
    EXPECT_NE(dump.err.find("not a readable save (the stream holds a GameData, not a save record)"), std::string::npos) << dump.err;
    const auto json = nlohmann::ordered_json::parse(dump.out);
    EXPECT_EQ(json["__class__"], "GameData");
    EXPECT_EQ(json["score"], 440);
    EXPECT_EQ(json["pieces"].size(), 24u);
}

TEST_F(SaveToolTest, UnreadableInputsFailWithAMessage) {
    WriteGameSaves();
    auto bytes = engine::AtomicFile::Read(LocalPath());
    ASSERT_TRUE(bytes);
    const std::string truncated = (Folder() / "truncated.save").string();
    // 37 bytes are two blocks of 16 and 5 more, a length the cipher cannot have produced. The
    // temporary stream closes at the end of the statement, so the bytes are on disk before the
    // tool reads them.
    std::ofstream(truncated, std::ios::binary).write(reinterpret_cast<const char*>(bytes.Value().data()), 37);
    const std::string notSave = (Folder() / "text.nrbf").string();
    std::ofstream(notSave) << "hello";
    // Well formed, unlike the "abc" below, but not the key the saves were written with.
    const std::string otherKey = "00112233445566778899aabbccddeeff";
    struct Case {
        std::vector<std::string> args;
        int code;
        const char* says;
    };
    // Code 1 stands for a file the tool could not use, code 2 for a command line it could not
    // accept.
    const std::vector<Case> cases{
        {{"dump", (Folder() / "missing.save").string()}, 1, "No such file"},
        {{"--key", otherKey, "dump", LocalPath()}, 1, "wrong key"},
        {{"dump", truncated}, 1, "multiple of 16"},
        {{"decrypt", truncated, (Folder() / "out").string()}, 1, "cannot decrypt"},
        {{"encrypt", notSave, (Folder() / "out").string()}, 1, "not a save tree"},
        {{"--key", "abc", "dump", LocalPath()}, 2, "bad --key"},
        {{"create", "both", (Folder() / "out").string()}, 2, "local or remote"},
        {{"dump"}, 2, "usage:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        const Result result = RunTool(c.args);
        EXPECT_EQ(result.code, c.code);
        EXPECT_NE(result.err.find(c.says), std::string::npos) << result.err;
        // Nothing may reach stdout here, unlike the dump of a set-aside copy, which prints its
        // tree and fails as well.
        EXPECT_TRUE(result.out.empty());
    }
    // Three of the cases, a decrypt, an encrypt and a create, name this file as their target, and
    // none may leave it behind.
    EXPECT_FALSE(std::filesystem::exists(Folder() / "out"));
    // The other key works on a save made with it, so the "wrong key" case above failed on the
    // mismatch and not on the key itself.
    EXPECT_EQ(RunTool({"--key", otherKey, "create", "remote", (Folder() / "other.save").string()}).code, 0);
    EXPECT_EQ(RunTool({"--key", otherKey, "dump", (Folder() / "other.save").string()}).code, 0);
}

}  // namespace
}  // namespace tilvo
