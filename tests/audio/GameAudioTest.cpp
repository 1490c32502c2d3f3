// The game's own sounds: made in code, every group and playlist the audio manager names is in
// the composed scene's audio set-up, and the music loops without a seam.
#include "app/BoardTemplates.h"
#include "app/GameComposition.h"
#include "audio/AudioManager.h"
#include "audio/SoundSynth.h"
#include "engine/audio/NullAudioDevice.h"
#include "engine/runtime/EngineRuntime.h"
#include "engine/scene/HeadlessPlayer.h"
#include "persistence/SaveManager.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

using namespace tilvo;

namespace {

// The synthesised clips are judged by their raw samples: loudness through the largest absolute
// value found here, silence at the edges of effects, and the step from the end of a music track
// back to its start. The last test composes the whole game scene on a headless player and follows
// each group and playlist name through to registered clips. Samples are widened to int before abs,
// so -32768 gives 32768, and an empty clip has peak 0.
int Peak(const engine::AudioClip& clip) {
    int peak = 0;
    for (const std::int16_t s : clip.Samples()) peak = std::max(peak, std::abs(static_cast<int>(s)));
    return peak;
}

TEST(SoundSynthTest, EveryClipIsAudibleButLeavesHeadroom) {
    const engine::AudioClip clips[] = {SoundSynth::MatchChime("m", 72, 79), SoundSynth::FailedBonk("f", 150.0f),
                                       SoundSynth::GameOverArpeggio("g"),   SoundSynth::ButtonClick("b", 1500.0f),
                                       SoundSynth::MenuTheme("menu"),       SoundSynth::PlayTheme("play")};
    for (const auto& clip : clips) {
        EXPECT_EQ(clip.SampleRate(), SoundSynth::SampleRate) << clip.Name();
        EXPECT_EQ(clip.Channels(), 1) << clip.Name();
        // In whole numbers the peak must lie above 8191 and below 24575.
        EXPECT_GT(Peak(clip), 32767 / 4) << clip.Name();
        EXPECT_LT(Peak(clip), 32767 * 3 / 4) << clip.Name();  // never at full scale: no clipping on top of other sounds
    }
}

TEST(SoundSynthTest, EffectsStartAndEndInSilence) {
    for (const auto& clip : {SoundSynth::MatchChime("m", 72, 79), SoundSynth::FailedBonk("f", 150.0f), SoundSynth::GameOverArpeggio("g"),
                             SoundSynth::ButtonClick("b", 1500.0f)}) {
        // 50 is about 0.15 percent of full scale, so a small rounding remainder is still accepted
        // as silence.
        EXPECT_LT(std::abs(clip.Samples().front()), 50) << clip.Name();  // no click at the start
        EXPECT_LT(std::abs(clip.Samples().back()), 50) << clip.Name();   // nor at the end
    }
}

TEST(SoundSynthTest, MusicJoinsItsEndToItsStartWithoutAJump) {
    for (const auto& clip : {SoundSynth::MenuTheme("menu"), SoundSynth::PlayTheme("play")}) {
        const auto& s = clip.Samples();
        // The waveform itself sets the limit: a seam no larger than a step that already occurs
        // inside the track does not stand out as a jump. The differences are computed as int, so
        // two 16-bit samples cannot overflow.
        int largestStep = 0;  // between neighbours anywhere in the track
        for (std::size_t i = 1; i < s.size(); ++i) largestStep = std::max(largestStep, std::abs(s[i] - s[i - 1]));
        EXPECT_LE(std::abs(s.front() - s.back()), largestStep) << clip.Name();
        EXPECT_GT(clip.DurationSeconds(), 10.0) << clip.Name();
    }
}

TEST(SoundSynthTest, NotesAreEqualTempered) {
    // Note 69 is the 440 Hz reference and 12 semitones double the frequency, so 81 gives 880. Note
    // 60 lies 9 semitones below: 440 x 2^(-9/12) = 261.63.
    EXPECT_FLOAT_EQ(SoundSynth::NoteHz(69), 440.0f);
    EXPECT_FLOAT_EQ(SoundSynth::NoteHz(81), 880.0f);
    EXPECT_NEAR(SoundSynth::NoteHz(60), 261.63f, 0.01f);
}

// Guards against a name that the manager uses but the composition lacks or spells differently.
TEST(GameAudioTest, TheComposedSceneHoldsEveryGroupAndPlaylistTheManagerNames) {
    const auto folder = std::filesystem::temp_directory_path() / ("tilvo-audio-scene-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    // Set before the scene is composed, so that the save system works in this temporary folder and
    // not in a player's real data.
    SaveManager::SetDataFolder(folder);
    SaveManager::ResetForTests();
    {
        // The inner scope destroys the runtime, then the player, before the save is reset and the
        // folder removed.
        engine::HeadlessPlayer player;
        engine::EngineRuntime runtime(player.GetScene(), engine::EngineRuntimeOptions{.Network = false});
        ComposeGameScene(player.GetScene(), {}, GameBoards());
        engine::AudioSystem& audio = runtime.GetAudio();
        for (const char* name : {"PieceMatch", "FailedMatch", "GameOver", "ButtonPress"}) {
            const engine::SoundGroup* group = audio.GetSoundGroup(name);
            ASSERT_NE(group, nullptr) << name;
            ASSERT_FALSE(group->Clips.empty()) << name;
            // Finding the group is not enough: a clip it lists could still be unregistered, which
            // shows as id 0.
            for (const std::string& clip : group->Clips) EXPECT_NE(audio.ClipId(clip), 0) << name << ": " << clip;
        }
        for (const std::string_view name : {AudioManager::Playlist_MainMenu, AudioManager::Playlist_InGame}) {
            const engine::Playlist* playlist = audio.GetPlaylist(name);
            ASSERT_NE(playlist, nullptr) << name;
            ASSERT_FALSE(playlist->Songs.empty()) << name;
            for (const std::string& song : playlist->Songs) EXPECT_NE(audio.ClipId(song), 0) << name << ": " << song;
            // The controller is looked up under the playlist's own name, so both must be
            // registered with the same one.
            EXPECT_NE(audio.GetPlaylistController(name), nullptr) << name;
        }
        player.Quit();
    }
    SaveManager::ResetForTests();
    std::filesystem::remove_all(folder);
}

}  // namespace
