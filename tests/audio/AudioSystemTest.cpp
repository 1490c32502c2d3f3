// The engine's audio service on the null device: playlists advancing through the frame hook,
// shuffling, muting, pausing, sound groups and both master volumes.
#include "engine/audio/AudioSystem.h"
#include "engine/audio/NullAudioDevice.h"
#include "engine/core/Log.h"
#include "engine/scene/HeadlessPlayer.h"

#include <gtest/gtest.h>

#include <set>

using namespace tilvo::engine;

namespace {

// The fixture gives an AudioSystem a null device and registers six clips, an unshuffled playlist,
// a sound group and one controller. Tests select a playlist, ask for its first song, fake the end
// of that song on the device and step the player, since the service moves on to the next song only
// in a frame. Volumes and clip names are then read back from the device's stream or its one-shot
// list. The final test stands apart and checks the WAV bytes made from PCM samples.
AudioClip Tone(const std::string& name) { return AudioClip::FromPcm(name, std::vector<std::int16_t>(220, 1000), 22050); }

class AudioSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto null = std::make_unique<NullAudioDevice>();
        // Taken before the move, which leaves the unique_ptr empty. The audio system owns the
        // device from then on, so this pointer is good only while the system lives.
        device = null.get();
        audio = std::make_unique<AudioSystem>(player.GetScene(), std::move(null));
        for (const char* name : {"A", "B", "C", "Hit1", "Hit2", "Hit3"}) ASSERT_TRUE(audio->AddClip(Tone(name)));
        // Volumes other than 1 (0.5 here, 0.8 for the group) make each factor visible in the
        // products the tests expect.
        audio->AddPlaylist({"Songs", {"A", "B", "C"}, false, 0.5f});
        audio->AddSoundGroup({"Hit", {"Hit1", "Hit2", "Hit3"}, 0.8f});
        controller = audio->AddPlaylistController("Music");
        ASSERT_NE(controller, nullptr);
    }
    const NullAudioDevice::Stream& Stream() const { return device->StreamState(controller->Stream()); }
    // Lets the current song run out, then runs the frame that hands the end over.
    void EndSong() {
        device->EndStream(controller->Stream());
        player.Step();
    }

    HeadlessPlayer player;
    NullAudioDevice* device = nullptr;
    // Declared after the player, so it is destroyed before the scene it was built on.
    std::unique_ptr<AudioSystem> audio;
    PlaylistController* controller = nullptr;
};

TEST_F(AudioSystemTest, StartingAPlaylistPlaysNothingUntilTheNextSongIsAskedFor) {
    // This only selects the list; a stream gets a clip when PlayNextSong is called.
    ASSERT_TRUE(controller->StartPlaylist("Songs"));
    EXPECT_FALSE(controller->IsPlaying());
    EXPECT_EQ(Stream().Clip, "");
    ASSERT_TRUE(controller->PlayNextSong());
    EXPECT_EQ(Stream().Clip, "A");
    EXPECT_EQ(controller->CurrentSong(), "A");
}

TEST_F(AudioSystemTest, AnEndedSongIsFollowedByTheNextOneInTheFrameHookAndTheListGoesRound) {
    controller->StartPlaylist("Songs");
    controller->PlayNextSong();
    device->EndStream(controller->Stream());
    EXPECT_EQ(controller->CurrentSong(), "A");  // nothing happens off the frame
    player.Step();
    EXPECT_EQ(Stream().Clip, "B");
    EndSong();
    EXPECT_EQ(Stream().Clip, "C");
    EndSong();
    EXPECT_EQ(Stream().Clip, "A");
    player.Step(3);  // no further end: the song keeps playing
    EXPECT_EQ(Stream().Clip, "A");
}

TEST_F(AudioSystemTest, AStoppedControllerDoesNotGoOnWhenItsSongHadJustEnded) {
    controller->StartPlaylist("Songs");
    controller->PlayNextSong();
    // The order matters: the end is already flagged but not yet handled when Stop arrives. The
    // frame that follows must drop it instead of starting B.
    device->EndStream(controller->Stream());
    controller->Stop();
    player.Step();
    EXPECT_FALSE(controller->IsPlaying());
    EXPECT_EQ(Stream().Clip, "");
}

TEST_F(AudioSystemTest, StartingThePlaylistAgainBeginsFromItsFirstSong) {
    controller->StartPlaylist("Songs");
    controller->PlayNextSong();
    // Moves on to B first, so that a restart (A) can be told from simply carrying on (C).
    EndSong();
    ASSERT_EQ(Stream().Clip, "B");
    controller->StartPlaylist("Songs");
    controller->PlayNextSong();
    EXPECT_EQ(Stream().Clip, "A");
}

TEST_F(AudioSystemTest, AShuffledPlaylistPlaysEverySongOncePerRoundAndNeverTheSameTwiceInARow) {
    audio->AddPlaylist({"Mixed", {"A", "B", "C"}, true, 1.0f});
    // A fixed seed makes the shuffled order the same on each run.
    audio->SetSeed(7);
    controller->StartPlaylist("Mixed");
    controller->PlayNextSong();
    std::vector<std::string> played{Stream().Clip};
    // The first song plus 17 ends gives 18 songs, which is six rounds of three.
    for (int i = 0; i < 3 * 6 - 1; ++i) {
        EndSong();
        played.push_back(Stream().Clip);
    }
    for (std::size_t round = 0; round < 6; ++round) {
        // Round 2, for example, covers indices 6 to 8. Three entries can only form a set of three
        // names if none is repeated. The casts turn the unsigned index into the signed offset that
        // iterators take.
        const std::set<std::string> songs(played.begin() + static_cast<long>(round * 3), played.begin() + static_cast<long>(round * 3 + 3));
        EXPECT_EQ(songs, (std::set<std::string>{"A", "B", "C"})) << "round " << round;
    }
    // Also covers the borders between rounds, such as indices 2 and 3, where two complete rounds
    // could still put the same song back to back.
    for (std::size_t i = 1; i < played.size(); ++i) EXPECT_NE(played[i], played[i - 1]) << "at " << i;
}

TEST_F(AudioSystemTest, MusicVolumeIsThePlaylistMasterTimesThePlaylistAndZeroWhileMuted) {
    controller->StartPlaylist("Songs");
    controller->PlayNextSong();
    // The playlist master starts at 1, so only the playlist's own 0.5 counts; after the change
    // below it is 0.25 x 0.5 = 0.125.
    EXPECT_FLOAT_EQ(Stream().Volume, 0.5f);
    audio->SetPlaylistMasterVolume(0.25f);  // reaches the song that is playing
    EXPECT_FLOAT_EQ(Stream().Volume, 0.125f);
    controller->Mute();
    EXPECT_FLOAT_EQ(Stream().Volume, 0.0f);
    EXPECT_EQ(Stream().Clip, "A");  // muted, not stopped
    EndSong();
    EXPECT_FLOAT_EQ(Stream().Volume, 0.0f);  // the next song starts muted too
    controller->Unmute();
    EXPECT_FLOAT_EQ(Stream().Volume, 0.125f);
    // Values above 1 are clamped, so 3 is stored as 1.
    audio->SetPlaylistMasterVolume(3.0f);
    EXPECT_FLOAT_EQ(audio->PlaylistMasterVolume(), 1.0f);
}

TEST_F(AudioSystemTest, PauseHoldsTheSongAndResumeGoesOn) {
    controller->Pause();  // nothing playing: nothing to hold
    EXPECT_FALSE(controller->IsPaused());
    controller->StartPlaylist("Songs");
    controller->PlayNextSong();
    controller->Pause();
    EXPECT_TRUE(Stream().Paused);
    EXPECT_TRUE(controller->IsPaused());
    controller->Resume();
    EXPECT_FALSE(Stream().Paused);
    EXPECT_EQ(Stream().Clip, "A");
}

TEST_F(AudioSystemTest, ASoundGroupPlaysOneOfItsClipsAtItsVolumeUnderTheMasterVolume) {
    audio->SetMasterVolume(0.5f);
    ASSERT_TRUE(audio->PlaySoundGroup("Hit"));
    ASSERT_EQ(device->OneShots().size(), 1u);
    const auto& clips = audio->GetSoundGroup("Hit")->Clips;
    EXPECT_NE(std::find(clips.begin(), clips.end(), device->OneShots()[0].Clip), clips.end());
    EXPECT_FLOAT_EQ(device->OneShots()[0].Volume, 0.4f);  // 1 x 0.8 x 0.5
    // The optional second argument is one more factor: 0.5 x 0.8 x 0.5 = 0.2.
    audio->PlaySoundGroup("Hit", 0.5f);
    EXPECT_FLOAT_EQ(device->OneShots()[1].Volume, 0.2f);
}

TEST_F(AudioSystemTest, ASoundGroupDoesNotRepeatTheClipItPlayedLast) {
    // With three clips, a picker that ignored the last one would get through 30 plays without a
    // repeat less than once in 100,000 runs.
    for (int i = 0; i < 30; ++i) audio->PlaySoundGroup("Hit");
    const auto& shots = device->OneShots();
    for (std::size_t i = 1; i < shots.size(); ++i) EXPECT_NE(shots[i].Clip, shots[i - 1].Clip) << "at " << i;
}

TEST_F(AudioSystemTest, UnknownNamesAreWarnedAboutAndPlayNothing) {
    LogCapture log;
    EXPECT_FALSE(audio->PlaySoundGroup("Nope"));
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "Audio: sound group Nope not found"));
    EXPECT_FALSE(controller->StartPlaylist("Nope"));
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "Audio: playlist Nope not found for controller Music"));
    EXPECT_TRUE(device->OneShots().empty());
}

TEST_F(AudioSystemTest, AClipThatCannotBeDecodedIsRefusedWithAReason) {
    LogCapture log;
    EXPECT_FALSE(audio->AddClip(AudioClip::FromEncoded("Empty", {})));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Audio: cannot load clip Empty holds no sound"));
    // Id 0 means that no clip has that name, so a refused clip leaves no entry behind.
    EXPECT_EQ(audio->ClipId("Empty"), 0);
}

// Three mono 16-bit samples make 6 data bytes after a 44-byte header, which gives every size
// checked below.
TEST(AudioClipTest, PcmBecomesAWavFileWithItsFormatAndSamples) {
    const AudioClip clip = AudioClip::FromPcm("x", {1, -2, 300}, 22050, 1);
    EXPECT_DOUBLE_EQ(clip.DurationSeconds(), 3.0 / 22050);
    const std::vector<std::uint8_t> wav = clip.ToWav();
    ASSERT_EQ(wav.size(), 44u + 6u);
    EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
    EXPECT_EQ(std::string(wav.begin() + 8, wav.begin() + 16), "WAVEfmt ");
    // Puts the number together byte by byte, lowest first, so the result does not depend on the
    // host's byte order. Each byte is widened before the shift, because shifting a promoted int by
    // 24 could reach its sign bit.
    auto u32 = [&](std::size_t at) {
        return std::uint32_t{wav[at]} | std::uint32_t{wav[at + 1]} << 8 | std::uint32_t{wav[at + 2]} << 16 | std::uint32_t{wav[at + 3]} << 24;
    };
    // The RIFF size leaves out the first 8 bytes of the file: 50 - 8 = 42.
    EXPECT_EQ(u32(4), 36u + 6u);
    EXPECT_EQ(u32(24), 22050u);  // sample rate
    // 22050 samples x 1 channel x 2 bytes.
    EXPECT_EQ(u32(28), 44100u);  // bytes a second
    EXPECT_EQ(u32(40), 6u);      // data bytes
    // The second sample starts 2 bytes into the data; -2 is 0xFFFE in 16 bits, so its low byte FE
    // comes first.
    EXPECT_EQ(wav[44 + 2], 0xFE);  // -2, little-endian
    EXPECT_EQ(wav[44 + 3], 0xFF);
}

}  // namespace
