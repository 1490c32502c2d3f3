/*
 * Saves record trees to files in the fixture's folder, loads them back and compares the two, then
 * gives the loader damaged files and the saver a write that runs out of room. Trees are compared
 * by their JSON text, and since that text leaves the pieces out, SamePieces covers them
 * separately. Load answers with a variant: a LocalData or RemoteData pointer on success,
 * std::monostate on failure, with the reason sent to the log, where LogCapture picks it up.
 */
#include "SaveFixture.h"
#include "SaveTrees.h"

#include "engine/core/Log.h"
#include "engine/serialization/Aes.h"
#include "engine/serialization/AtomicFile.h"
#include "engine/serialization/Json.h"
#include "persistence/SerializationManager.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <fstream>

namespace tilvo {
namespace {

using engine::LogCapture;
using engine::LogLevel;
using testing::GameInProgress;
using testing::SignedInAccount;

using SaveFiles = testing::SaveFixture;

// A file that cannot be read gives an empty vector and no test failure, so it is the caller's
// comparison that has to notice.
std::vector<std::uint8_t> ReadBytes(const std::string& path) {
    auto bytes = engine::AtomicFile::Read(path);
    return bytes ? bytes.TakeValue() : std::vector<std::uint8_t>{};
}

// Overwrites the file in place. The stream is a temporary, so it is flushed and closed by the end
// of the statement and the bytes can be read back as soon as this returns.
void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(bytes.data()),
                                                                  static_cast<std::streamsize>(bytes.size()));
}

// Lists the pieces in the container's own order. A null container gives an empty list, so null and
// empty count as the same.
std::vector<std::pair<std::string, PieceData>> Pieces(const GameData& game) {
    std::vector<std::pair<std::string, PieceData>> pieces;
    if (game.pieces) {
        for (const auto& [name, piece] : *game.pieces) pieces.emplace_back(name, piece);
    }
    return pieces;
}

// Compares position by position, so a changed order counts as a difference just as a changed name,
// picture or matched flag does.
bool SamePieces(const GameData& a, const GameData& b) {
    const auto left = Pieces(a);
    const auto right = Pieces(b);
    if (left.size() != right.size()) return false;
    for (std::size_t i = 0; i < left.size(); ++i) {
        if (left[i].first != right[i].first || left[i].second.pictureIndex != right[i].second.pictureIndex ||
            left[i].second.matched != right[i].second.matched) {
            return false;
        }
    }
    return true;
}

TEST_F(SaveFiles, EncryptedRoundTripKeepsBothTreesAndTheGameInProgress) {
    const auto local = GameInProgress();
    const auto remote = SignedInAccount();
    SerializationManager files;
    const std::string localPath = (Folder() / "a.local.save").string();
    const std::string remotePath = (Folder() / "a.remote.save").string();
    ASSERT_TRUE(files.Save(localPath, *local));
    ASSERT_TRUE(files.Save(remotePath, *remote));

    SaveRecord loadedLocal = files.Load(localPath);
    // get_if gives null when the variant holds another alternative, so the check below covers both
    // a wrong kind of record and an empty pointer.
    auto* localTree = std::get_if<std::unique_ptr<LocalData>>(&loadedLocal);
    ASSERT_TRUE(localTree && *localTree);
    EXPECT_EQ(engine::ToJson(**localTree), engine::ToJson(*local));
    EXPECT_TRUE(SamePieces(*(*localTree)->Game, *local->Game));
    // Pins the number itself: SamePieces alone would also pass if both trees had no pieces.
    EXPECT_EQ((*localTree)->Game->pieces->Size(), 24u);

    SaveRecord loadedRemote = files.Load(remotePath);
    auto* remoteTree = std::get_if<std::unique_ptr<RemoteData>>(&loadedRemote);
    ASSERT_TRUE(remoteTree && *remoteTree);
    EXPECT_EQ(engine::ToJson(**remoteTree), engine::ToJson(*remote));
}

TEST_F(SaveFiles, EverySaveHasAFreshVectorAndAWholeNumberOfBlocks) {
    const auto local = GameInProgress();
    const LocalData fresh;
    const auto remote = SignedInAccount();
    SerializationManager files;
    const std::string first = (Folder() / "1.save").string();
    const std::string second = (Folder() / "2.save").string();
    ASSERT_TRUE(files.Save(first, *local));
    ASSERT_TRUE(files.Save(second, *local));
    const auto a = ReadBytes(first);
    const auto b = ReadBytes(second);
    // Both files hold the same tree, so a difference can only come from the sealing. The next
    // check narrows it to the first 16 bytes, where the vector is stored.
    EXPECT_NE(a, b);
    EXPECT_FALSE(std::equal(a.begin(), a.begin() + 16, b.begin()));  // the vectors differ
    for (const std::string& path : {first, second}) {
        SaveRecord loaded = files.Load(path);
        ASSERT_TRUE(std::holds_alternative<std::unique_ptr<LocalData>>(loaded));
        EXPECT_EQ(engine::ToJson(*std::get<std::unique_ptr<LocalData>>(loaded)), engine::ToJson(*local));
    }

    ASSERT_TRUE(files.Save((Folder() / "3.save").string(), fresh));
    ASSERT_TRUE(files.Save((Folder() / "4.save").string(), *remote));
    // 2.save is left out because it holds the same tree as 1.save. The three others cover a full
    // game, a default tree and an account.
    for (const char* name : {"1.save", "3.save", "4.save"}) {
        const auto bytes = ReadBytes((Folder() / name).string());
        SCOPED_TRACE(name);
        // Needed beside the remainder check: a file of exactly 16 bytes leaves 0 % 16 == 0 and
        // would pass that one with no ciphertext at all.
        EXPECT_GT(bytes.size(), 16u);
        EXPECT_EQ((bytes.size() - 16) % 16, 0u);
    }
}

TEST_F(SaveFiles, UnreadableFilesFailWithTheLoadLines) {
    const auto local = GameInProgress();
    const std::string good = (Folder() / "good.save").string();
    ASSERT_TRUE(SerializationManager().Save(good, *local));
    const auto bytes = ReadBytes(good);
    const auto other = engine::AesKey::FromHex("00112233445566778899aabbccddeeff");
    ASSERT_TRUE(other);

    constexpr const char* Padding = "decryption failed: wrong key or damaged file (bad padding)";
    constexpr const char* Ragged = "ciphertext is not a positive multiple of 16 bytes";
    constexpr const char* Short = "file is shorter than the 16-byte initialisation vector";
    struct Case {
        const char* name;
        std::vector<std::uint8_t> content;
        bool withOtherKey;
        const char* error;  // null: the cut-off stream's own complaint, whatever it meets first
    };
    // A good file is 16 + 16n bytes. Cutting 5 leaves 11 bytes in the last block, hence Ragged.
    // Keeping 16 + 64 leaves four whole blocks, so the length is accepted and the failure comes
    // later. The vector alone is long enough not to be Short, but its 0 bytes of ciphertext are
    // not a positive multiple of 16.
    const std::vector<Case> cases{
        {"other-key", bytes, true, Padding},
        {"truncated-mid-block", {bytes.begin(), bytes.end() - 5}, false, Ragged},
        {"truncated-whole-blocks", {bytes.begin(), bytes.begin() + 16 + 64}, false, nullptr},
        {"empty", {}, false, Short},
        {"shorter-than-vector", {bytes.begin(), bytes.begin() + 10}, false, Short},
        {"vector-only", {bytes.begin(), bytes.begin() + 16}, false, Ragged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = (Folder() / (std::string(c.name) + ".save")).string();
        if (c.withOtherKey) {
            // About one vector in 256 decrypts under the wrong key to a valid padding by chance:
            // sealed again then, so the case is always the wrong key's usual failure.
            int attempts = 0;
            // The attempt counter only moves when the file does decrypt under the default key, and
            // it ends the loop after eight saves at the latest. This case writes its own file, so
            // its content entry goes unused.
            do {
                ASSERT_TRUE(SerializationManager(other.Value()).Save(path, *local));
            } while (engine::Aes::Decrypt(ReadBytes(path), engine::AesKey::BuildDefault()) && ++attempts < 8);
        } else {
            WriteBytes(path, c.content);
        }
        // Read from disk and not taken from c.content, which is not what the other-key case wrote.
        const auto onDisk = ReadBytes(path);
        // Starts after the file is written, so the two lines counted below come from the load
        // alone.
        LogCapture capture;
        SaveRecord loaded = SerializationManager().Load(path);
        EXPECT_TRUE(std::holds_alternative<std::monostate>(loaded));
        const auto lines = capture.Lines();
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0], (engine::LogLine{LogLevel::Error, "Failed to load data from " + path}));
        EXPECT_EQ(lines[1].Level, LogLevel::Error);
        EXPECT_FALSE(lines[1].Text.empty());
        if (c.error) {
            EXPECT_EQ(lines[1].Text, c.error);
        }
        EXPECT_EQ(ReadBytes(path), onDisk);  // a failed load leaves the file alone
    }
    // A file that does not exist must fail the same way. Only the first line is checked here, not
    // the wording of the cause.
    LogCapture capture;
    const std::string missing = (Folder() / "missing.save").string();
    EXPECT_TRUE(std::holds_alternative<std::monostate>(SerializationManager().Load(missing)));
    EXPECT_TRUE(capture.Contains(LogLevel::Error, "Failed to load data from " + missing));
}

TEST_F(SaveFiles, PlainFormDropsThePiecesAndTheThumbnailIsNeverSaved) {
    auto local = GameInProgress();
    // Gives a theme a live texture, so the reload below can show that the encrypted form does not
    // bring it back.
    local->Themes[0].SetThumbnailTexture(engine::Texture::Create("thumb", {}));
    SerializationManager files;
    const std::string plain = (Folder() / "plain.json").string();
    ASSERT_TRUE(files.SavePlain(plain, *local));
    const auto text = ReadBytes(plain);
    // The plain file is the JSON text and nothing else, with no vector or header in front.
    EXPECT_EQ(std::string(text.begin(), text.end()), engine::ToJson(*local));
    auto loaded = files.LoadPlain(plain);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(engine::ToJson(*loaded), engine::ToJson(*local));
    // The JSON has no pieces entry, so either null or an empty container is accepted; null is
    // tested first because Empty() needs an object.
    EXPECT_TRUE(!loaded->Game->pieces || loaded->Game->pieces->Empty());

    const std::string sealed = (Folder() / "sealed.save").string();
    ASSERT_TRUE(files.Save(sealed, *local));
    SaveRecord reloaded = files.Load(sealed);
    ASSERT_TRUE(std::holds_alternative<std::unique_ptr<LocalData>>(reloaded));
    EXPECT_EQ(std::get<std::unique_ptr<LocalData>>(reloaded)->Themes[0].GetThumbnailTexture(), nullptr);

    // Valid JSON with an array at the root where a record is expected, so the failure is about the
    // shape and not the syntax.
    WriteBytes(plain, {'[', '1', ']'});
    LogCapture capture;
    EXPECT_EQ(files.LoadPlain(plain), nullptr);
    EXPECT_TRUE(capture.Contains(LogLevel::Error, "Failed to load data from " + plain));
}

TEST_F(SaveFiles, JsonWireFormIsExact) {
    auto local = GameInProgress();
    const std::string text = engine::ToJson(*local);
    EXPECT_NE(text.find(R"("scoreAt":638700123456789012)"), std::string::npos);
    // The comma closes the number: 83.5199966 or 83.520 would not match.
    EXPECT_NE(text.find(R"("elapsedTime":83.52,)"), std::string::npos);
    // The fixture sets only PlayMusic and SpinSpeed. The other values are defaults, so changing a
    // default or the field order fails here.
    EXPECT_NE(text.find(R"("Settings":{"PlayMusic":false,"PlayEffects":true,"MusicVolume":0.25,"EffectsVolume":0.5,"SpinSpeed":7.5,)"),
              std::string::npos);
    EXPECT_EQ(text.find("pieces"), std::string::npos);
    // Works only while no text in the fixture contains a space.
    EXPECT_EQ(text.find(' '), std::string::npos);

    const auto remote = SignedInAccount();
    // rfind with position 0 can match only at the start, so this checks the opening of the text,
    // record order included.
    const std::string account = engine::ToJson(*remote);
    EXPECT_EQ(account.rfind(R"({"Metadata":{"Version":6,"CreationDate":638700000000000000,"LastUpdate":0},"User":{"Name":"Ada","LocalId":"dev-1",)", 0),
              0u);
    EXPECT_NE(account.find(R"("Social":{"FBLinked":false,"FBUserId":"","FBToken":"",)"), std::string::npos);

    // Reading: unknown keys ignored, missing records keep their defaults.
    const auto read = engine::FromJson<RemoteData>(
        R"({"Metadata":{"Version":6,"CreationDate":5},"User":{"Name":"Bob","extra":[1,2],"gameStats":{"Stats":[{"Key":"k","BestTime":83.52}]}},"Unknown":true})");
    ASSERT_TRUE(read);
    const RemoteData& parsed = *read.Value();
    EXPECT_EQ(parsed.Metadata->CreationDate, 5);
    EXPECT_EQ(parsed.User->Name, "Bob");
    EXPECT_EQ(parsed.User->RemoteId, "N/A");
    ASSERT_EQ(parsed.User->gameStats->Stats.size(), 1u);
    EXPECT_EQ(parsed.User->gameStats->Stats[0].BestTime, 83.52f);
    // A record absent from the text must still exist with its defaults, not be null, and the lines
    // below dereference it.
    ASSERT_TRUE(parsed.Social);
    EXPECT_FALSE(parsed.Social->FBLinked);
    EXPECT_TRUE(parsed.Social->FBUserId.empty());
}

// A disk that fills up mid-write: the file-size limit makes the write fail part-way.
class FileSizeLimit {
public:
    // SIGXFSZ is ignored before the limit drops, because by default it ends the process; ignored,
    // the write returns an error instead. Starting from the old limits keeps the hard limit, so
    // the destructor may raise the soft one again. The limit holds for the whole process, so keep
    // the object's scope short.
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &_old);
        _oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = _old;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &_old);
        std::signal(SIGXFSZ, _oldHandler);
    }

private:
    rlimit _old{};
    void (*_oldHandler)(int) = nullptr;
};

TEST_F(SaveFiles, AFailedWriteLeavesThePreviousSaveLoadable) {
    const LocalData before;
    const auto after = GameInProgress();
    const std::string path = (Folder() / "atomic.save").string();
    SerializationManager files;
    ASSERT_TRUE(files.Save(path, before));
    const auto old = ReadBytes(path);
    // Makes sure the write really hits the limit: the new payload alone, before encryption, is
    // already larger than the limit set below.
    ASSERT_GT(SerializationManager::Serialize(*after).size(), old.size() + 16);
    {
        const FileSizeLimit full(old.size() + 16);  // the bigger tree no longer fits
        LogCapture capture;
        EXPECT_FALSE(files.Save(path, *after));
        const auto lines = capture.Lines();
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0], (engine::LogLine{LogLevel::Error, "Failed to save data to " + path}));
        EXPECT_FALSE(lines[1].Text.empty());
    }
    // Read after the block has ended and the normal limit is back. Equal bytes mean the failed
    // save never touched the old file.
    EXPECT_EQ(ReadBytes(path), old);
    SaveRecord loaded = files.Load(path);
    ASSERT_TRUE(std::holds_alternative<std::unique_ptr<LocalData>>(loaded));
    EXPECT_EQ(engine::ToJson(*std::get<std::unique_ptr<LocalData>>(loaded)), engine::ToJson(before));
    for (const auto& entry : std::filesystem::directory_iterator(Folder())) {
        EXPECT_NE(entry.path().extension(), ".tmp") << "temporary file left behind: " << entry.path();
    }
}

}  // namespace
}  // namespace tilvo
