/*
 * Checks how the save manager loads, repairs, stamps, writes and clears its two trees, the local
 * one and the account one, each in its own file. The tests put a file or a tree in memory into a
 * known state, go through the manager, and then read the file back with a separate reader, so that
 * disk and memory are judged apart. The manager and the clock are shared by the whole process: a
 * reference from before a restart must not be used after it, and a log capture must exist before
 * the call whose lines it is to hold. Where it matters whether a file was written at all, inotify
 * counts the replacements.
 */
#include "FileReplacements.h"
#include "SaveFixture.h"
#include "SaveTrees.h"

#include "engine/core/Credentials.h"
#include "engine/core/Log.h"
#include "engine/scene/HeadlessPlayer.h"
#include "engine/serialization/Json.h"
#include "persistence/DeviceId.h"
#include "persistence/SerializationManager.h"

#include <gtest/gtest.h>

#include <fstream>

namespace tilvo {
namespace {

using engine::LogCapture;
using engine::LogLevel;
using testing::FixedNow;
using testing::GameInProgress;
using testing::SignedInAccount;

using SaveManagerTest = testing::SaveFixture;

// Reads the file with a serializer of its own, past the manager, so the answer is what the disk
// holds. The record is a variant: if it holds something other than a local tree, get_if gives null
// and so does this. Callers that dereference the result at once rely on an earlier step having
// written the file.
std::unique_ptr<LocalData> ReadLocal(const std::string& path) {
    SaveRecord record = SerializationManager().Load(path);
    auto* local = std::get_if<std::unique_ptr<LocalData>>(&record);
    return local ? std::move(*local) : nullptr;
}

std::unique_ptr<RemoteData> ReadRemote(const std::string& path) {
    SaveRecord record = SerializationManager().Load(path);
    auto* remote = std::get_if<std::unique_ptr<RemoteData>>(&record);
    return remote ? std::move(*remote) : nullptr;
}

// The LastUpdate a save file holds; 0 when there is no readable one.
engine::Ticks StampOn(bool local, const std::string& path) {
    if (local) {
        const auto tree = ReadLocal(path);
        // A null tree gives 0, which no stamp in these tests equals, as they begin at FixedNow.
        // The tree's Metadata is dereferenced unchecked, so the file must have been written with
        // one.
        return tree ? tree->Metadata->LastUpdate : 0;
    }
    const auto tree = ReadRemote(path);
    return tree ? tree->Metadata->LastUpdate : 0;
}

bool AnySaveFile(const std::filesystem::path& folder) {
    std::error_code ignored;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, ignored)) {
        if (entry.path().extension() == ".save") return true;
    }
    return false;
}

TEST_F(SaveManagerTest, FirstStartKeepsTheDefaultsAndWritesNothing) {
    // The first Current() does the loading, so the capture has to be in place before it.
    LogCapture capture;
    SaveManager& saves = SaveManager::Current();
    EXPECT_TRUE(capture.Contains("SaveManager loading save tilvo"));
    EXPECT_TRUE(capture.Contains(LogLevel::Error, "Failed to load data from " + LocalPath()));
    EXPECT_TRUE(capture.Contains(LogLevel::Error, "Failed to load data from " + RemotePath()));
    EXPECT_EQ(engine::ToJson(saves.GetLocalData()), engine::ToJson(LocalData()));
    EXPECT_EQ(saves.GetRemoteData().User->LocalId, DeviceId::Get());
    // Asking again finds no files either; neither this failed load nor the start-up may leave a
    // save behind, which the next line checks in the whole data folder.
    EXPECT_FALSE(saves.Load(SaveManager::SAVE_NAME));
    EXPECT_FALSE(AnySaveFile(Folder()));
    EXPECT_EQ(&SaveManager::Current(), &saves);
}

TEST_F(SaveManagerTest, BothTreesSurviveARestartWithTheGameAndTheKeptScores) {
    // SetUp has set the clock to FixedNow, and the manager's trees get their creation date at that
    // time. The clock moves twice below, so a date taken at the save or at the restart would
    // differ from this one.
    const engine::Ticks created = FixedNow;
    SaveManager& saves = SaveManager::Current();
    auto local = GameInProgress();
    auto remote = SignedInAccount();
    // The JSON is taken before the parts are moved into the manager: afterwards these unique_ptrs
    // are null and there would be nothing to compare with.
    const std::string localJson = engine::ToJson(*local);
    const std::string userJson = engine::ToJson(*remote->User);
    const std::string socialJson = engine::ToJson(*remote->Social);
    // Game, settings, lists and scores go over one by one and Metadata does not, so the manager's
    // own creation date is the one under test.
    saves.GetLocalData().Game = std::move(local->Game);
    saves.GetLocalData().Settings = std::move(local->Settings);
    saves.GetLocalData().ThemeLabels = local->ThemeLabels;
    saves.GetLocalData().Themes = local->Themes;
    saves.GetLocalData().Scores = local->Scores;
    saves.GetRemoteData().User = std::move(remote->User);
    saves.GetRemoteData().Social = std::move(remote->Social);

    SetNow(FixedNow + 1'000);
    LogCapture saving;
    ASSERT_TRUE(saves.Save(SaveManager::SAVE_NAME));
    EXPECT_EQ(saving.Texts().front(), "SaveManager saving tilvo");
    EXPECT_TRUE(saving.Contains("SaveManager saving tilvo local"));
    EXPECT_TRUE(saving.Contains("SaveManager saving tilvo remote"));
    EXPECT_EQ(ReadLocal(LocalPath())->Metadata->LastUpdate, FixedNow + 1'000);

    // A third time, apart from the creation and the save: had the load stamped the trees anew,
    // LastUpdate would read FixedNow + 2'000 below.
    SetNow(FixedNow + 2'000);
    LogCapture loading;
    SaveManager& restarted = Restart();
    // The id is masked in the log, not written out.
    EXPECT_TRUE(loading.Contains("REUSING user with ID ********"));
    LocalData& loadedLocal = restarted.GetLocalData();
    EXPECT_EQ(loadedLocal.Metadata->CreationDate, created);
    // The load's rewrite finds the file holding the tree already: it stays as it was written.
    EXPECT_EQ(loadedLocal.Metadata->LastUpdate, FixedNow + 1'000);
    EXPECT_EQ(ReadLocal(LocalPath())->Metadata->LastUpdate, FixedNow + 1'000);
    EXPECT_EQ(ReadLocal(LocalPath())->Metadata->CreationDate, created);
    EXPECT_EQ(restarted.GetRemoteData().Metadata->CreationDate, created);
    ASSERT_EQ(loadedLocal.Game->pieces->Size(), 24u);
    EXPECT_TRUE(loadedLocal.Game->pieces->Find("Piece3")->matched);
    EXPECT_EQ(loadedLocal.Game->pieces->Find("Piece23")->pictureIndex, 47);
    ASSERT_EQ(loadedLocal.Scores.size(), 1u);  // results not yet sent are not lost
    EXPECT_EQ(loadedLocal.Scores[0].scoreAt, 638'700'123'456'789'012);
    // Apart from the dates, the trees are what was saved.
    loadedLocal.Metadata->LastUpdate = 0;
    // localJson comes from a tree that was not saved, so the stamp put in by the save has to be
    // cleared before the two can be equal.
    EXPECT_EQ(engine::ToJson(loadedLocal), localJson);
    EXPECT_EQ(engine::ToJson(*restarted.GetRemoteData().User), userJson);
    EXPECT_EQ(engine::ToJson(*restarted.GetRemoteData().Social), socialJson);
}

// The boundary is version 6: 0 and 5 are dropped for the defaults, 6 and 7 are taken. A taken tree
// is written back as version 6, so a 7 on disk goes down to 6.
TEST_F(SaveManagerTest, OlderVersionsAreReplacedByTheDefaultsNewerOnesAreTaken) {
    struct Case {
        std::int64_t version;
        bool taken;
    };
    for (const Case c : {Case{5, false}, Case{0, false}, Case{6, true}, Case{7, true}}) {
        SCOPED_TRACE(c.version);
        std::filesystem::create_directories(SavesFolder());
        auto local = GameInProgress();
        auto remote = SignedInAccount();
        local->Metadata->Version = c.version;
        remote->Metadata->Version = c.version;
        // 123 is a date the fixed clock cannot give. Finding it after the load shows that the old
        // metadata was kept; FixedNow shows that new metadata was made.
        local->Metadata->CreationDate = 123;
        remote->Metadata->CreationDate = 123;
        // Written with the serializer and not the manager, so the file keeps the version and the
        // date chosen here.
        ASSERT_TRUE(SerializationManager().Save(LocalPath(), *local));
        ASSERT_TRUE(SerializationManager().Save(RemotePath(), *remote));

        LogCapture capture;
        SaveManager& saves = Restart();
        // Two lines for a dropped version, one for each tree, as both files carry the same number.
        EXPECT_EQ(capture.Count("SAVEMANAGER OLD Metadata Version found; Clearing Save..."), c.taken ? 0 : 2);
        EXPECT_EQ(saves.GetLocalData().Game->score, c.taken ? 440 : 0);
        EXPECT_EQ(saves.GetLocalData().Settings->SpinSpeed, c.taken ? 7.5f : 5.0f);
        EXPECT_EQ(saves.GetLocalData().Themes.size(), c.taken ? 2u : 0u);
        EXPECT_EQ(saves.GetRemoteData().User->Name, c.taken ? "Ada" : "guest");
        EXPECT_EQ(saves.GetLocalData().Metadata->CreationDate, c.taken ? 123 : FixedNow);
        // Either way the files now hold the current version.
        const auto localFile = ReadLocal(LocalPath());
        const auto remoteFile = ReadRemote(RemotePath());
        ASSERT_TRUE(localFile && remoteFile);
        EXPECT_EQ(localFile->Metadata->Version, 6);
        EXPECT_EQ(remoteFile->Metadata->Version, 6);
        EXPECT_EQ(localFile->Game->score, c.taken ? 440 : 0);
        EXPECT_EQ(remoteFile->User->Name, c.taken ? "Ada" : "guest");
    }
}

// Each gap is filled by itself where possible: a missing part gets its default and its neighbours
// stay, as the name Ada does in the account. The board id is the exception, as an empty one costs
// the whole game.
TEST_F(SaveManagerTest, LoadedRecordsWithGapsAreFilledIn) {
    std::filesystem::create_directories(SavesFolder());
    auto local = GameInProgress();
    local->Metadata.reset();
    local->Game->boardId.clear();
    local->Settings.reset();
    auto remote = SignedInAccount();
    remote->User->LocalId.clear();
    remote->User->lastBoard.clear();
    remote->User->gameStats.reset();
    remote->Social.reset();
    ASSERT_TRUE(SerializationManager().Save(LocalPath(), *local));
    ASSERT_TRUE(SerializationManager().Save(RemotePath(), *remote));

    // Captured from before the restart, since the gaps are found and reported during the load.
    LogCapture capture;
    SaveManager& saves = Restart();
    for (const char* warning : {"No metadata found in local data...", "No metadata found in save!!", "No settings data found...",
                                "No social data found..."}) {
        EXPECT_TRUE(capture.Contains(LogLevel::Warning, warning)) << warning;
    }
    const GameData& game = *saves.GetLocalData().Game;
    EXPECT_EQ(game.boardId, "tilvo.board.cube2x2");  // an empty board id resets the whole game
    EXPECT_EQ(game.score, 0);
    EXPECT_TRUE(game.pieces && game.pieces->Empty());
    EXPECT_EQ(saves.GetLocalData().Settings->SpinSpeed, 5.0f);
    EXPECT_EQ(saves.GetLocalData().Metadata->CreationDate, FixedNow);
    const UserData& user = *saves.GetRemoteData().User;
    EXPECT_EQ(user.LocalId, DeviceId::Get());
    EXPECT_EQ(user.lastBoard, "tilvo.board.cube2x2");
    EXPECT_EQ(user.Name, "Ada");
    ASSERT_TRUE(user.gameStats);
    EXPECT_TRUE(user.gameStats->Stats.empty());
    ASSERT_TRUE(saves.GetRemoteData().Social);
    EXPECT_TRUE(capture.Contains("REUSING user with ID " + engine::MaskLocalId(DeviceId::Get())));
}

// A local save of a version that had no theme lists: its root record lacks both fields.
struct LocalDataWithoutLists {
    // The same class name as the real record, so the reader takes the stream for a LocalData that
    // has fewer fields.
    static constexpr std::string_view ClassName = "LocalData";
    std::unique_ptr<SaveMetadata> Metadata = std::make_unique<SaveMetadata>();
    std::unique_ptr<GameData> Game = std::make_unique<GameData>();
    std::unique_ptr<SettingsData> Settings = std::make_unique<SettingsData>();
    std::vector<ScoreData> Scores;
    // The formatter learns the fields through this visitor, by name. A field not visited here is
    // not in the stream, which is how the lists come to be absent and not merely empty.
    template <class Self, class Visit>
    static void Fields(Self& self, Visit&& field) {
        field("Metadata", self.Metadata);
        field("Game", self.Game);
        field("Settings", self.Settings);
        field("Scores", self.Scores);
    }
};

TEST_F(SaveManagerTest, TheFormatterRoundTripsATreeAndNamesTheRootFieldsAStreamLacks) {
    engine::NrbfFormatter formatter = SerializationManager::GetFormatter();
    const auto tree = GameInProgress();
    const auto bytes = formatter.Serialize(*tree);
    auto document = formatter.Parse(bytes);
    ASSERT_TRUE(document) << document.Error();
    auto read = formatter.ReadRoot<LocalData>(document.Value());
    ASSERT_TRUE(read) << read.Error();
    EXPECT_EQ(engine::ToJson(*read.Value()), engine::ToJson(*tree));
    EXPECT_EQ(read.Value()->Game->pieces->Size(), 24u);
    // Empty after a complete tree. The formatter is used again below, and its list then speaks of
    // the later read.
    EXPECT_TRUE(formatter.AbsentRootFields().empty());

    auto older = formatter.Parse(formatter.Serialize(LocalDataWithoutLists{}));
    ASSERT_TRUE(older);
    // A missing field is no error: the read succeeds and the formatter keeps the names, for the
    // caller to ask for afterwards.
    ASSERT_TRUE(formatter.ReadRoot<LocalData>(older.Value()));
    // A save from before the daily deal lacks its two records too.
    EXPECT_EQ(formatter.AbsentRootFields(), (std::vector<std::string>{"ThemeLabels", "Themes", "DailyGame", "Daily"}));
}

TEST_F(SaveManagerTest, ALocalSaveWithoutThemeListsWarnsOnceForEachAndKeepsTheListsInMemory) {
    std::filesystem::create_directories(SavesFolder());
    // Serialized and encrypted by hand, the two steps that turn this cut-down record into a file
    // the manager can open.
    const auto sealed = SerializationManager().Encrypt(SerializationManager::GetFormatter().Serialize(LocalDataWithoutLists{}));
    ASSERT_TRUE(sealed);
    // The stream is a temporary, closed at the end of this statement, so the bytes are in the file
    // before the manager loads it.
    std::ofstream(LocalPath(), std::ios::binary).write(reinterpret_cast<const char*>(sealed.Value().data()),
                                                      static_cast<std::streamsize>(sealed.Value().size()));
    SaveManager::ResetForTests();
    LogCapture capture;
    SaveManager& saves = SaveManager::Current();
    // The count holds the warning to one line at start-up; the check after it holds the level.
    EXPECT_EQ(capture.Count("No theme labels found..."), 1);
    EXPECT_TRUE(capture.Contains(LogLevel::Warning, "No theme labels found..."));
    EXPECT_EQ(capture.Count("No local themes found..."), 1);
    EXPECT_TRUE(capture.Contains(LogLevel::Warning, "No local themes found..."));
    EXPECT_TRUE(saves.GetLocalData().ThemeLabels.empty());
    // Written back with the lists, so the next start has them and says nothing.
    LogCapture again;
    // The restart runs under a second capture, so the warnings of the first start do not count
    // against it.
    Restart();
    EXPECT_FALSE(again.Contains("No theme labels found..."));
    EXPECT_FALSE(again.Contains("No local themes found..."));
}

TEST_F(SaveManagerTest, AGameWithoutPiecesGetsAnEmptyDictionary) {
    std::filesystem::create_directories(SavesFolder());
    auto local = GameInProgress();
    local->Game->pieces.reset();
    ASSERT_TRUE(SerializationManager().Save(LocalPath(), *local));
    LogCapture capture;
    SaveManager& saves = Restart();
    EXPECT_TRUE(capture.Contains("Creating piece data"));
    // Unlike an empty board id, missing pieces do not reset the game: the score of 440 stays and
    // just the dictionary is made anew.
    EXPECT_EQ(saves.GetLocalData().Game->score, 440);
    ASSERT_TRUE(saves.GetLocalData().Game->pieces);
    EXPECT_TRUE(saves.GetLocalData().Game->pieces->Empty());
}

// The file is sound but holds the account tree at the local path. It must not enter either tree:
// the account stays at guest although the file says Ada, and the local tree equals the defaults.
TEST_F(SaveManagerTest, AFileOfTheOtherTreeIsNotTaken) {
    std::filesystem::create_directories(SavesFolder());
    ASSERT_TRUE(SerializationManager().Save(LocalPath(), *SignedInAccount()));
    SaveManager& saves = Restart();
    EXPECT_EQ(saves.GetRemoteData().User->Name, "guest");
    EXPECT_FALSE(saves.LoadLocalData(SaveManager::SAVE_NAME));
    EXPECT_EQ(engine::ToJson(saves.GetLocalData()), engine::ToJson(LocalData()));
}

TEST_F(SaveManagerTest, RestoreRemoteDataTakesOnlyReadableCurrentSaves) {
    SaveManager& saves = SaveManager::Current();
    saves.GetRemoteData().User->Name = "Before";
    const auto account = SignedInAccount();
    auto old = SignedInAccount();
    old->Metadata->Version = 5;
    struct Case {
        const char* name;
        std::string text;
        // Tells that the text could be read, not that it was taken: an old version gives true and
        // yet leaves the name at Before.
        bool result;
        const char* nameAfter;
    };
    const std::vector<Case> cases{
        {"empty", "", false, "Before"},
        {"not json", "garbage{", false, "Before"},
        {"json array", "[1,2]", false, "Before"},
        {"cut off", R"({"User":{"Name":"Eve","Password":"hunter2)", false, "Before"},
        {"old version", engine::ToJson(*old), true, "Before"},
        {"current", engine::ToJson(*account), true, "Ada"},
    };
    LogCapture capture;
    // The cases share one manager and run in order. The name stays Before until the last one sets
    // Ada, so a case that takes an account has to come last.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool written = std::filesystem::exists(RemotePath());
        EXPECT_EQ(saves.RestoreRemoteData(c.text), c.result);
        EXPECT_EQ(saves.GetRemoteData().User->Name, c.nameAfter);
        // A refused text creates no file, while an accepted one leaves a file behind. The old
        // version is the first to do so: no file before, true returned, a file after.
        EXPECT_EQ(std::filesystem::exists(RemotePath()), written || c.result);
    }
    EXPECT_EQ(saves.GetRemoteData().User->AuthToken, "tok-abc");
    EXPECT_EQ(ReadRemote(RemotePath())->User->Name, "Ada");
    for (const std::string& line : capture.Texts()) {
        EXPECT_EQ(line.find("hunter2"), std::string::npos) << line;  // not even from a broken text
        EXPECT_EQ(line.find("tok-abc"), std::string::npos) << line;
    }
}

// Save() reports false when one of the two writes fails, but still carries out the other, so
// trouble with the local file does not cost the account its save.
TEST_F(SaveManagerTest, SaveWritesTheAccountFileEvenWhenTheLocalWriteFails) {
    SaveManager& saves = SaveManager::Current();
    saves.GetRemoteData().User->Name = "Ada";
    // A folder in the local file's place: the local write cannot replace it.
    std::filesystem::create_directories(std::filesystem::path(LocalPath()) / "blocked");
    LogCapture capture;
    EXPECT_FALSE(saves.Save(SaveManager::SAVE_NAME));
    EXPECT_TRUE(capture.Contains(LogLevel::Error, "Failed to save data to " + LocalPath()));
    const auto remote = ReadRemote(RemotePath());
    ASSERT_TRUE(remote);
    EXPECT_EQ(remote->User->Name, "Ada");
    // A failed write must not count as done: if the tree passed for already held by its file, this
    // call would skip the write and return true.
    EXPECT_FALSE(saves.SaveLocalData(SaveManager::SAVE_NAME));  // and it keeps trying, the memory unchanged
    EXPECT_EQ(saves.GetRemoteData().User->Name, "Ada");
}

TEST_F(SaveManagerTest, ATreeIsWrittenOnlyWhenItsFileDoesNotHoldItAlready) {
    struct Case {
        const char* what;
        // Runs between the first write and the one under test. It gets the path of the tree being
        // checked, but changes both trees, so one function serves both rounds.
        std::function<void(SaveManager&, const std::string& path)> since;  // what happened after the first write
        bool written;
    };
    const auto damage = [](SaveManager&, const std::string& path) { std::ofstream(path, std::ios::binary | std::ios::trunc) << "not a save"; };
    const Case cases[] = {
        {"nothing", [](SaveManager&, const std::string&) {}, false},
        {"the clock alone moved on and it was asked for again", [](SaveManager& s, const std::string&) { s.Save(SaveManager::SAVE_NAME); }, false},
        {"a field changed",
         [](SaveManager& s, const std::string&) {
             s.GetLocalData().Game->moves += 1;
             s.GetRemoteData().User->Name = "Bob";
         },
         true},
        {"the file was removed", [](SaveManager&, const std::string& path) { std::filesystem::remove(path); }, true},
        {"the file was damaged", damage, true},
        {"the file holds an earlier save",
         [](SaveManager& s, const std::string& path) {
             // Puts an older file back behind the manager's back. Memory has 4 moves and was saved
             // so, while the file again has 3: remembering the last write is not enough, the file
             // itself has to be compared.
             const std::string earlier = path + ".earlier";
             std::filesystem::copy_file(path, earlier);
             s.GetLocalData().Game->moves += 1;
             s.GetRemoteData().User->Name = "Bob";
             SetNow(FixedNow + 500);
             ASSERT_TRUE(s.Save(SaveManager::SAVE_NAME));
             std::filesystem::rename(earlier, path);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const bool local : {true, false}) {
            SCOPED_TRACE(local ? "local" : "remote");
            // Files left by the previous round would be loaded by the restart, so the folder goes
            // first.
            std::filesystem::remove_all(SavesFolder());
            SaveManager& saves = Restart();
            saves.GetLocalData().Game->moves = 3;
            saves.GetRemoteData().User->Name = "Ada";
            // The previous round left the clock at FixedNow + 1'000. Without setting it back, the
            // first stamp would equal the one expected from the second write.
            SetNow(FixedNow);
            ASSERT_TRUE(saves.Save(SaveManager::SAVE_NAME));
            const std::string path = local ? LocalPath() : RemotePath();
            c.since(saves, path);
            const engine::Ticks before = StampOn(local, path);
            SetNow(FixedNow + 1'000);
            std::filesystem::create_directories(SavesFolder());
            // The watch begins after the case's own writes and renames, so the count covers the
            // next save alone.
            testing::FileReplacements replaced(SavesFolder());
            // True in both cases: a skipped write is a success, so the return value cannot tell
            // them apart and the count has to.
            ASSERT_TRUE(local ? saves.SaveLocalData(SaveManager::SAVE_NAME) : saves.SaveRemoteData(SaveManager::SAVE_NAME));
            EXPECT_EQ(replaced.Count(local ? "tilvo.local.save" : "tilvo.remote.save"), c.written ? 1 : 0);
            const engine::Ticks stamp = StampOn(local, path);
            const engine::Ticks inMemory = local ? saves.GetLocalData().Metadata->LastUpdate : saves.GetRemoteData().Metadata->LastUpdate;
            // Not written, the tree in memory keeps the stamp its file has; written, both have the new one.
            EXPECT_EQ(stamp, c.written ? FixedNow + 1'000 : before);
            EXPECT_EQ(inMemory, stamp);
            if (local) {
                EXPECT_EQ(ReadLocal(path)->Game->moves, saves.GetLocalData().Game->moves);
            } else {
                EXPECT_EQ(ReadRemote(path)->User->Name, saves.GetRemoteData().User->Name);
            }
        }
    }
}

// Saves a tree several times in one frame, and once more as its object goes at the frame's end.
class Saver : public engine::Component {
public:
    // The first two must be set before a frame runs, since calling an empty std::function throws.
    // onDestroy may stay empty.
    std::function<void()> onUpdate, onLateUpdate, onDestroy;

protected:
    void Update() override { onUpdate(); }
    void LateUpdate() override { onLateUpdate(); }
    void OnDestroy() override {
        if (onDestroy) onDestroy();
    }
};

TEST_F(SaveManagerTest, SavesAskedForInAFrameAreWrittenOnceBeforeItEnds) {
    engine::HeadlessPlayer player;
    engine::Scene& scene = player.GetScene();
    scene.MakeActive();
    // As the game's composition has it.
    SaveManager::SetFrameEnd([](std::function<void()> call) {
        // False means that nothing was queued, and the manager then writes at once. True means the
        // scene has taken the call and runs it at the end of the frame.
        engine::Scene* active = engine::Scene::Active();
        if (!active || !active->InFrame()) return false;
        active->AtFrameEnd(std::move(call));
        return true;
    });
    SaveManager& saves = SaveManager::Current();
    // Also lays down the files the rest compares with: 0 moves in the local one, and an account
    // that does not change afterwards.
    ASSERT_TRUE(saves.Save(SaveManager::SAVE_NAME));  // outside a frame: at once
    testing::FileReplacements replaced(SavesFolder());
    // Without a working watch the counts of 0 below would pass for the wrong reason.
    ASSERT_TRUE(replaced.Watching());

    engine::GameObject& object = scene.CreateObject("saver");
    Saver& saver = object.AddComponent<Saver>();
    // No game has -1 moves, so the value would show that LateUpdate did not run.
    int movesOnDiskInLateUpdate = -1;
    saver.onUpdate = [&] {
        // Ten requests for the local tree, two in each round, and five for the account.
        for (int moves = 1; moves <= 5; ++moves) {
            saves.GetLocalData().Game->moves = moves;
            EXPECT_TRUE(saves.SaveLocalData(SaveManager::SAVE_NAME));
            EXPECT_TRUE(saves.Save(SaveManager::SAVE_NAME));
        }
    };
    saver.onLateUpdate = [&] {
        movesOnDiskInLateUpdate = ReadLocal(LocalPath())->Game->moves;
        // The object goes at the end of the frame, after LateUpdate. Its own save, with 9 moves,
        // must still join the one write: a count of 1 with 9 on disk shows that it did.
        scene.Destroy(object);
    };
    saver.onDestroy = [&] {
        saves.GetLocalData().Game->moves = 9;
        saves.SaveLocalData(SaveManager::SAVE_NAME);
    };
    player.Step();
    EXPECT_EQ(movesOnDiskInLateUpdate, 0);  // gathered, not yet written
    EXPECT_EQ(replaced.Count("tilvo.local.save"), 1);
    EXPECT_EQ(replaced.Count("tilvo.remote.save"), 0);  // asked for five times, unchanged
    EXPECT_EQ(ReadLocal(LocalPath())->Game->moves, 9);  // what the tree held at the frame's end

    player.Step();  // nothing asked for: nothing written
    EXPECT_EQ(replaced.Count("tilvo.local.save"), 1);
    // The hook belongs to the class and not to one manager, so it is taken out again for the tests
    // that follow.
    SaveManager::SetFrameEnd({});
}

// The two partial clears change memory and leave the files as they were: the score is 0 in memory
// and still 77 on disk. Clear() resets both trees and writes them.
TEST_F(SaveManagerTest, ClearResetsMemoryAndOnlyClearWrites) {
    SaveManager& saves = SaveManager::Current();
    saves.GetLocalData().Game->score = 77;
    saves.GetLocalData().ThemeLabels = {"builtin"};
    saves.GetRemoteData().User->Name = "Ada";
    ASSERT_TRUE(saves.Save(SaveManager::SAVE_NAME));

    LogCapture capture;
    EXPECT_TRUE(saves.ClearLocalData());
    EXPECT_TRUE(saves.ClearRemoteData());
    EXPECT_TRUE(capture.Contains("RESETTING SAVE DATA!!!"));
    EXPECT_TRUE(capture.Contains("RESETTING REMOTE SAVE DATA!!!"));
    EXPECT_EQ(saves.GetLocalData().Game->score, 0);
    // The theme labels outlive the reset of the local tree; the game does not.
    EXPECT_EQ(saves.GetLocalData().ThemeLabels, std::vector<std::string>{"builtin"});
    EXPECT_EQ(saves.GetRemoteData().User->Name, "guest");
    EXPECT_EQ(ReadLocal(LocalPath())->Game->score, 77);
    EXPECT_EQ(ReadRemote(RemotePath())->User->Name, "Ada");

    // New values in memory, so that Clear() has something to reset in both trees.
    saves.GetLocalData().Game->score = 5;
    saves.GetRemoteData().User->Name = "Bob";
    EXPECT_TRUE(saves.Clear());
    EXPECT_EQ(ReadLocal(LocalPath())->Game->score, 0);
    EXPECT_EQ(ReadRemote(RemotePath())->User->Name, "guest");
}

TEST_F(SaveManagerTest, UserErrorIsWrittenAtOnce) {
    SaveManager& saves = SaveManager::Current();
    saves.SetUserError();
    EXPECT_TRUE(ReadRemote(RemotePath())->User->error);
    EXPECT_TRUE(Restart().GetRemoteData().User->error);
    // Fetched anew, because the restart in the line above has replaced the manager that saves
    // refers to.
    SaveManager::Current().ClearUserError();
    EXPECT_FALSE(ReadRemote(RemotePath())->User->error);
}

TEST_F(SaveManagerTest, SavePathsAndTheFallbackWhenTheFolderCannotBeMade) {
    SaveManager& saves = SaveManager::Current();
    EXPECT_EQ(saves.GetSaveFolder(), Folder().string() + "/saves");
    // Removed so that asking for a path has to create the folder again.
    std::filesystem::remove_all(SavesFolder());
    {
        LogCapture capture;
        EXPECT_EQ(saves.GetSavePath("tilvo.local"), Folder().string() + "/saves/tilvo.local.save");
        EXPECT_TRUE(capture.Contains("SAVEMGR *** Creating Save Path..."));
        EXPECT_TRUE(std::filesystem::is_directory(SavesFolder()));
    }
    std::ofstream(Folder() / "plain-file") << "x";
    // The manager is already running, so the folder has to be looked up when a path is asked for,
    // not kept from the start.
    SaveManager::SetDataFolder(Folder() / "plain-file");  // a folder cannot be made under a file
    LogCapture capture;
    // The fallback is the bare file name, which is relative to the working directory. The path is
    // just asked for here, and nothing is written to it.
    EXPECT_EQ(saves.GetSavePath("tilvo.remote"), "tilvo.remote.save");
    EXPECT_TRUE(capture.Contains(LogLevel::Error, "Error creating save path: " + (Folder() / "plain-file").string() + "/saves"));
}

TEST_F(SaveManagerTest, DumpListsTheLocalTreeLineByLine) {
    SaveManager& saves = SaveManager::Current();
    LocalData& local = saves.GetLocalData();
    local.Metadata->LastUpdate = FixedNow;
    local.Game->boardId = "tilvo.board.cube2x2";
    local.Game->themeId = "tilvo.theme.animals";
    local.Game->moves = 3;
    local.Game->matches = 1;
    local.Game->totalMatches = 12;
    local.Game->score = 110;
    local.Game->elapsedTime = 9.5f;
    // A piece is put in so that its absence from the expected lines means something.
    local.Game->AddPieceData("Piece0", 4, true);
    local.Settings->PlayMusic = false;
    ThemeData food;
    food.themeId = "tilvo.theme.food";
    food.name = "Food";
    food.pictureCount = 12;
    local.Themes = {food};
    ScoreData kept;
    kept.localId = "dev-1";
    kept.boardId = "tilvo.board.cube3x3";
    kept.gameMode = "Unlimited";
    kept.themeId = "tilvo.theme.food";
    kept.moves = 30;
    // 61.25, like 9.5 above, is exact in a float, so the expected text needs no rounding.
    kept.elapsed = 61.25f;
    kept.score = 1200;
    kept.scoreAt = FixedNow;
    local.Scores = {kept};
    // Made after the set-up, so the capture holds the lines of Dump() alone.
    LogCapture capture;
    saves.Dump();
    // Metadata, the game (no pieces), the settings, each theme, each kept score.
    const std::vector<std::string> expected{
        "Metadata",
        "Version: 6",
        "Creation Date: 638700000000000000",
        "Last Update: 638700000000000000",
        "Board: tilvo.board.cube2x2",
        "Theme: tilvo.theme.animals",
        "Mode: Unlimited",
        "Elapsed: 9.5",
        "Moves: 3",
        "Matches: 1/12",
        "Streaks: 0/0/0",
        "Score: 110",
        "Settings Data",
        "Spin Speed: 5",
        "Music: False",
        "Volume: 0.25",
        "Effects: True",
        "Volume: 0.5",
        "FPS: False",
        "MEM: False",
        "DEV: False",
        "tilvo.theme.food/Food//12",
        "SCORE tilvo.board.cube3x3/Unlimited/tilvo.theme.food 1200/30/61.25",
    };
    // The whole list is compared, so an extra line, a missing one or a changed order fails. A kept
    // score reads score/moves/elapsed at its end, 1200/30/61.25, and leaves out the local id and
    // the date.
    EXPECT_EQ(capture.Texts(), expected);
}

}  // namespace
}  // namespace tilvo
