// The saves in tests/data/saves are real game saves (written through the save manager) and the
// seed corpus of the load-path fuzz target. This checks that they still load and that the layout
// of saves does not drift. After an intended format change: TILVO_UPDATE_SEEDS=1 rewrites them.
#include "SaveFixture.h"
#include "SaveTrees.h"

#include "BuildSettings.h"
#include "engine/serialization/Aes.h"
#include "engine/serialization/AtomicFile.h"
#include "persistence/DeviceId.h"
#include "persistence/SerializationManager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string_view>

namespace tilvo {
namespace {

// The seeds are encrypted with the development key of the build settings.
constexpr std::string_view DevelopmentKey = "7d1a4c0e9b3f5a2d8c6e0f1b2a3d4c5e";
constexpr const char* SeedDeviceId = "5b0c2f6e-3a1d-4e8b-9c7f-2d4a6b8e0f13";

struct Seed {
    const char* name;  // <name>.save (encrypted) and <name>.nrbf (its payload)
    bool local;
    std::function<void(SaveManager&)> fill;
    std::function<void(SaveManager&)> check;  // on the save as the game loads it
};

const std::vector<Seed>& Seeds() {
    static const std::vector<Seed> seeds{
        {"fresh.local", true, [](SaveManager&) {},
         [](SaveManager& saves) { EXPECT_TRUE(saves.GetLocalData().Game->pieces->Empty()); }},
        {"fresh.remote", false, [](SaveManager&) {},
         [](SaveManager& saves) { EXPECT_EQ(saves.GetRemoteData().User->LocalId, SeedDeviceId); }},
        {"in_progress.local", true,
         [](SaveManager& saves) {
             auto tree = testing::GameInProgress();
             LocalData& local = saves.GetLocalData();
             local.Game = std::move(tree->Game);
             local.Settings = std::move(tree->Settings);
             local.ThemeLabels = tree->ThemeLabels;
             local.Themes = tree->Themes;
             local.Scores = tree->Scores;
         },
         [](SaveManager& saves) {
             EXPECT_EQ(saves.GetLocalData().Game->pieces->Size(), 24u);
             EXPECT_EQ(saves.GetLocalData().Scores.size(), 1u);
         }},
        {"signed_in.remote", false,
         [](SaveManager& saves) {
             auto tree = testing::SignedInAccount();
             saves.GetRemoteData().User = std::move(tree->User);
             saves.GetRemoteData().Social = std::move(tree->Social);
         },
         [](SaveManager& saves) {
             EXPECT_EQ(saves.GetRemoteData().User->Name, "Ada");
             EXPECT_EQ(saves.GetRemoteData().User->gameStats->Stats.size(), 2u);
         }},
    };
    return seeds;
}

std::vector<std::uint8_t> ReadFile(const std::string& path) {
    auto bytes = engine::AtomicFile::Read(path);
    EXPECT_TRUE(bytes) << bytes.Error();
    return bytes ? bytes.TakeValue() : std::vector<std::uint8_t>{};
}

using SeedSaves = testing::SaveFixture;

TEST_F(SeedSaves, RealSavesStillLoadAndTheirLayoutDoesNotDrift) {
    if (std::string_view(build::SaveKeyHex) != DevelopmentKey) GTEST_SKIP() << "the build uses its own save key";
    const std::string seeds = std::string(TILVO_TEST_DATA_DIR) + "/saves/";
    const bool update = std::getenv("TILVO_UPDATE_SEEDS") != nullptr;
    for (const Seed& seed : Seeds()) {
        SCOPED_TRACE(seed.name);
        // Written as the game writes it.
        std::filesystem::remove_all(SavesFolder());
        SaveManager::ResetForTests();
        DeviceId::UseFixedId(SeedDeviceId);
        SaveManager& saves = SaveManager::Current();
        seed.fill(saves);
        ASSERT_TRUE(saves.Save(SaveManager::SAVE_NAME));
        const std::string written = seed.local ? LocalPath() : RemotePath();
        auto payload = SerializationManager().Decrypt(ReadFile(written));
        ASSERT_TRUE(payload) << payload.Error();
        if (update) {
            ASSERT_TRUE(engine::AtomicFile::Write(seeds + seed.name + ".save", std::span<const std::uint8_t>(ReadFile(written))));
            ASSERT_TRUE(engine::AtomicFile::Write(seeds + seed.name + ".nrbf", std::span<const std::uint8_t>(payload.Value())));
        }
        EXPECT_EQ(ReadFile(seeds + seed.name + ".nrbf"), payload.Value());

        // The committed file is a save the game takes.
        auto committed = SerializationManager().Decrypt(ReadFile(seeds + seed.name + ".save"));
        ASSERT_TRUE(committed) << committed.Error();
        EXPECT_EQ(committed.Value(), ReadFile(seeds + seed.name + ".nrbf"));
        std::filesystem::remove_all(SavesFolder());
        std::filesystem::create_directories(SavesFolder());
        std::filesystem::copy_file(seeds + seed.name + ".save", written);
        SaveManager::ResetForTests();
        DeviceId::UseFixedId(SeedDeviceId);
        SaveManager& loaded = SaveManager::Current();
        EXPECT_EQ(seed.local ? loaded.LoadLocalData(SaveManager::SAVE_NAME) : loaded.LoadRemoteData(SaveManager::SAVE_NAME), true);
        seed.check(loaded);
    }
}

}  // namespace
}  // namespace tilvo

namespace tilvo {
namespace {
// A save from before a field was added loads with that field at its default; nothing else moves.
TEST_F(SeedSaves, AnAccountSaveFromBeforeTheFacebookTokenExpiryLoadsWithTheTokenExpired) {
    if (std::string_view(build::SaveKeyHex) != DevelopmentKey) GTEST_SKIP() << "the build uses its own save key";
    std::filesystem::remove_all(SavesFolder());
    std::filesystem::create_directories(SavesFolder());
    std::filesystem::copy_file(std::string(TILVO_TEST_DATA_DIR) + "/saves/before_fb_expiry.remote.save", RemotePath());
    SaveManager::ResetForTests();
    DeviceId::UseFixedId(SeedDeviceId);
    SaveManager& loaded = SaveManager::Current();
    ASSERT_TRUE(loaded.LoadRemoteData(SaveManager::SAVE_NAME));
    EXPECT_EQ(loaded.GetRemoteData().User->Name, "Ada");
    EXPECT_EQ(loaded.GetRemoteData().Social->GToken, "g-token");
    EXPECT_EQ(loaded.GetRemoteData().Social->FBTokenExpiry, 0);
}
}  // namespace
}  // namespace tilvo
