/*
 * Checks the default values, reset behaviour and log dumps of the save records, and the lifetime
 * of the device id that a new account record takes as its LocalId. The tests build LocalData,
 * RemoteData or one of their parts directly, change fields in memory, then call Reset or Dump.
 * What a record logs is read through a LogCapture, created just before the call under test so that
 * it holds that call's lines. Creation dates come from a clock the tests control, and the device
 * id depends on the current data folder, so a test that moves either one does so before the call
 * that reads it.
 */
#include "SaveFixture.h"

#include "engine/core/Credentials.h"
#include "engine/core/Log.h"
#include "persistence/DeviceId.h"
#include "persistence/LocalData.h"
#include "persistence/RemoteData.h"

#include <gtest/gtest.h>

#include <fstream>

namespace tilvo {
namespace {

using engine::LogCapture;
using testing::FixedNow;

using SaveRecords = testing::SaveFixture;

TEST_F(SaveRecords, FreshLocalTreeHasTheDefaults) {
    const LocalData local;
    EXPECT_EQ(local.Metadata->Version, 6);
    EXPECT_EQ(local.Metadata->CreationDate, FixedNow);
    EXPECT_EQ(local.Metadata->LastUpdate, 0);
    EXPECT_EQ(local.Game->boardId, "tilvo.board.cube2x2");
    EXPECT_EQ(local.Game->themeId, "tilvo.theme.food");
    // The pointer is tested first, so a missing piece list fails the check instead of being
    // dereferenced.
    EXPECT_TRUE(local.Game->pieces && local.Game->pieces->Empty());
    const SettingsData& settings = *local.Settings;
    EXPECT_TRUE(settings.PlayMusic && settings.PlayEffects);
    EXPECT_EQ(settings.MusicVolume, 0.25f);
    EXPECT_EQ(settings.EffectsVolume, 0.5f);
    EXPECT_EQ(settings.SpinSpeed, 5.0f);
    EXPECT_FALSE(settings.FPSCounter || settings.MemoryCounter || settings.DeviceInfoCounter);
    EXPECT_TRUE(local.ThemeLabels.empty() && local.Themes.empty() && local.Scores.empty());
}

TEST_F(SaveRecords, FreshAccountTreeHasTheDefaultsAndTheDeviceId) {
    GameSettings::Current().default_theme_id = "tilvo.theme.animals";  // the value at construction counts
    LogCapture capture;
    const RemoteData remote;
    const UserData& user = *remote.User;
    EXPECT_EQ(user.Name, "guest");
    EXPECT_EQ(user.RemoteId, "N/A");
    EXPECT_EQ(user.LocalId, DeviceId::Get());
    EXPECT_TRUE(DeviceId::IsValid(user.LocalId));
    EXPECT_TRUE(user.Password.empty() && user.AuthToken.empty());
    EXPECT_FALSE(user.logged || user.error || user.firstRunComplete);
    EXPECT_EQ(user.lastBoard, "tilvo.board.cube2x2");
    EXPECT_EQ(user.lastThemeId, "tilvo.theme.animals");
    EXPECT_EQ(user.lastMode, "Unlimited");
    ASSERT_TRUE(user.gameStats);
    EXPECT_TRUE(user.gameStats->Stats.empty());
    EXPECT_EQ(remote.Metadata->Version, 6);
    EXPECT_FALSE(remote.Social->FBLinked || remote.Social->GLinked || remote.Social->AppleLinked);
    EXPECT_TRUE(capture.Contains("LocalId: " + engine::MaskLocalId(user.LocalId) + "; Name: guest"));
    // The log may carry the masked id only, so the raw one must not turn up in any captured line.
    for (const std::string& line : capture.Texts()) EXPECT_EQ(line.find(user.LocalId), std::string::npos) << line;
}

TEST_F(SaveRecords, DeviceIdIsStableAcrossRunsAndBelongsToTheDataFolder) {
    const std::string id = DeviceId::Get();
    ASSERT_TRUE(DeviceId::IsValid(id));
    // In the 8-4-4-4-12 text form, indexes 8 and 13 are hyphens, so index 14 is the first digit of
    // the third group, which holds the version.
    EXPECT_EQ(id[14], '4');  // a random (version 4) UUID
    DeviceId::ResetForTests();  // a new run reads the stored id
    EXPECT_EQ(DeviceId::Get(), id);

    // No ResetForTests here: changing the folder alone must be enough for Get to stop returning
    // the first id.
    SaveManager::SetDataFolder(Folder() / "other-install");
    const std::string other = DeviceId::Get();
    EXPECT_TRUE(DeviceId::IsValid(other));
    EXPECT_NE(other, id);

    // A damaged file is replaced by a new id rather than used as a login id.
    SaveManager::SetDataFolder(Folder());
    // FilePath follows the data folder, so the folder is switched back first. The temporary stream
    // truncates the stored id and closes at the end of the statement, so the bad text is on disk
    // before Get runs.
    std::ofstream(DeviceId::FilePath()) << "not-an-id";
    DeviceId::ResetForTests();
    const std::string renewed = DeviceId::Get();
    EXPECT_TRUE(DeviceId::IsValid(renewed));
    EXPECT_NE(renewed, id);
}

TEST_F(SaveRecords, LocalResetKeepsThemeLabelsAndEmptiesThemesAndScores) {
    LocalData local;
    local.ThemeLabels = {"builtin", "extra"};
    local.Themes.resize(2);
    local.Scores.resize(3);
    local.Game->score = 99;
    local.Game->AddPieceData("p0", 1, false);
    local.Settings->SpinSpeed = 9;
    local.Metadata->LastUpdate = 5;
    // The clock moves on so that a creation date stamped anew by Reset differs from the one set at
    // construction.
    SetNow(FixedNow + 100);
    LogCapture capture;
    local.Reset();
    EXPECT_TRUE(capture.Contains("RESETTING SAVE DATA!!!"));
    EXPECT_EQ(local.ThemeLabels, (std::vector<std::string>{"builtin", "extra"}));
    EXPECT_TRUE(local.Themes.empty() && local.Scores.empty());
    EXPECT_EQ(local.Game->score, 0);
    EXPECT_TRUE(local.Game->pieces->Empty());
    EXPECT_EQ(local.Settings->SpinSpeed, 5.0f);
    EXPECT_EQ(local.Metadata->LastUpdate, 0);
    EXPECT_EQ(local.Metadata->CreationDate, FixedNow + 100);
}

TEST_F(SaveRecords, SocialResetUnlinksOnlyAndDumpShowsLinkedProvidersOnly) {
    SocialData social;
    social.FBLinked = true;
    social.FBFullName = "Ada";
    social.FBPictureUrl = "https://pic/ada";
    social.FBToken = "fb-token";
    social.AppleLinked = true;
    social.AppleFullName = "Ada A";
    social.ApplePictureUrl = "https://pic/apple";
    // Google stays unlinked, so this name must be missing from the dump even though it is set.
    social.GFullName = "not shown";
    {
        LogCapture capture;
        social.Dump();
        // The whole list is compared, so a line with the Facebook token would fail the test too.
        const std::vector<std::string> expected{"FB Linked: True", "FB Name: Ada", "FB Picutre: https://pic/ada",
                                                "G Linked: False", "Apple Linked: True", "Apple Name: Ada A",
                                                "Apple Picutre: https://pic/apple"};
        EXPECT_EQ(capture.Texts(), expected);
    }
    social.Reset();
    EXPECT_FALSE(social.FBLinked || social.GLinked || social.AppleLinked);
    // Names, tokens and picture addresses outlive the reset; only the linked flags are cleared.
    EXPECT_EQ(social.FBFullName, "Ada");
    EXPECT_EQ(social.FBToken, "fb-token");
    EXPECT_EQ(social.ApplePictureUrl, "https://pic/apple");
}

TEST_F(SaveRecords, UserDumpMasksPasswordAndToken) {
    UserData user;
    user.LocalId = "dev-1";
    user.Password = "hunter2";
    user.AuthToken = "tok-abc";
    user.logged = true;
    user.gameStats->Add("k", GameStats("k", "b", "m", "t"));
    LogCapture capture;
    user.Dump();
    const std::vector<std::string> texts = capture.Texts();
    // Covers the user's own 11 lines and the first line of the statistics entry, "Board: b". The
    // dump must have at least 12 lines for this range to be valid.
    const std::vector<std::string> head(texts.begin(), texts.begin() + 12);
    const std::vector<std::string> expected{"UserData", "Name: guest", "LocalId: ********", "RemoteId: ********",
                                            "Password: ********", "AuthToken: ********", "Logged: True",
                                            "Error: False", "Last Board: tilvo.board.cube2x2",
                                            "Last Theme: tilvo.theme.food", "Last Mode: Unlimited", "Board: b"};
    EXPECT_EQ(head, expected);
    // Goes through the full dump, including the statistics lines left out of the exact comparison.
    for (const std::string& line : texts) {
        EXPECT_EQ(line.find("hunter2"), std::string::npos);
        EXPECT_EQ(line.find("tok-abc"), std::string::npos);
    }
}

TEST_F(SaveRecords, MetadataSettingsAndScoreDumps) {
    LocalData local;
    local.Metadata->LastUpdate = 42;
    // Differs from the effects volume of 0.5, so the two "Volume" lines can be told apart. It also
    // shows that floats print in short form, 0.3 and not 0.300000.
    local.Settings->MusicVolume = 0.3f;
    local.Settings->FPSCounter = true;
    ScoreData score;
    score.boardId = "tilvo.board.cube3x3";
    score.gameMode = "Unlimited";
    score.themeId = "tilvo.theme.food";
    score.score = 1830;
    score.moves = 12;
    score.elapsed = 83.52f;
    local.Scores.push_back(score);
    // Added after the score, yet the dump lists themes before scores.
    ThemeData theme;
    theme.themeId = "tilvo.theme.food";
    theme.name = "Food";
    theme.label = "builtin";
    theme.pictureCount = 12;
    local.Themes.push_back(theme);
    LogCapture capture;
    local.Dump();
    const std::vector<std::string> texts = capture.Texts();
    const std::vector<std::string> metadata(texts.begin(), texts.begin() + 4);
    EXPECT_EQ(metadata, (std::vector<std::string>{"Metadata", "Version: 6", "Creation Date: " + std::to_string(FixedNow),
                                                  "Last Update: 42"}));
    // The slices below count from the end, so a wrong total stops the test here. The sum is 23
    // lines.
    ASSERT_EQ(texts.size(), 4u + 8u + 9u + 1u + 1u);  // metadata, game, settings, theme, score
    // With 23 lines this is indexes 12 to 20: the 9 settings lines after 4 of metadata and 8 of
    // game, leaving out the theme at 21 and the score at 22.
    const std::vector<std::string> settings(texts.end() - 11, texts.end() - 2);
    EXPECT_EQ(settings, (std::vector<std::string>{"Settings Data", "Spin Speed: 5", "Music: True", "Volume: 0.3",
                                                  "Effects: True", "Volume: 0.5", "FPS: True", "MEM: False", "DEV: False"}));
    EXPECT_EQ(texts[texts.size() - 2], "tilvo.theme.food/Food/builtin/12");
    // Board, mode and theme come first, then score, moves and elapsed time.
    EXPECT_EQ(texts.back(), "SCORE tilvo.board.cube3x3/Unlimited/tilvo.theme.food 1830/12/83.52");
}

}  // namespace
}  // namespace tilvo
