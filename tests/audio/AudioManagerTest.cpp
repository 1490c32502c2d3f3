// The game's audio manager on the null device: which group each action plays, the music that
// fits the game state, the player's volumes from the local save, pausing and saving sliders.
#include "audio/AudioManager.h"
#include "engine/ui/Slider.h"
#include "engine/audio/NullAudioDevice.h"
#include "engine/core/Log.h"
#include "engine/runtime/EngineRuntime.h"
#include "engine/scene/HeadlessPlayer.h"
#include "model/GameState.h"
#include "persistence/SaveManager.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

using namespace tilvo;
using engine::LogCapture;
using engine::LogLevel;
using Actions = AudioManager::AudioActions;
using GameStates = GameState::GameStates;

namespace {

// Each test builds a headless scene with an engine runtime, registers very short constant clips,
// four sound groups and two playlists with a controller each, then adds the manager and steps one
// frame so that its start-up runs. The test next changes the shared game state or the local
// settings, calls the manager, and reads the outcome from the null device's streams and one-shots
// or from the captured log. Settings meant for start-up must be written before Started(), and a
// LogCapture only holds lines logged after it was created.
engine::AudioClip Tone(const std::string& name) { return engine::AudioClip::FromPcm(name, std::vector<std::int16_t>(220, 500), 22050); }

class AudioManagerTest : public ::testing::Test {
protected:
    // GameState and SaveManager are shared by the whole process, so both are reset here; otherwise
    // one test's state or volumes would leak into the next. The data folder is set before the
    // reset, so whatever is loaded afterwards comes from an empty temporary folder and gives
    // default settings.
    void SetUp() override {
        // The process id keeps test processes running side by side out of each other's folder; the
        // removal below clears leftovers from an earlier process that had the same id.
        folder = std::filesystem::temp_directory_path() / ("tilvo-audio-" + std::to_string(::getpid()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        SaveManager::SetDataFolder(folder);
        SaveManager::ResetForTests();
        // A fresh state counts as the main menu. Tests that call AdjustMusic without setting a
        // state rely on this.
        GameState::Current() = GameState();
        runtime = std::make_unique<engine::EngineRuntime>(player.GetScene(), engine::EngineRuntimeOptions{.Network = false});
        engine::AudioSystem& audio = runtime->GetAudio();
        for (const char* clip : {"Chime1", "Chime2", "Bonk", "Fanfare", "Click", "Menu1", "Menu2", "Game1", "Game2"})
            ASSERT_TRUE(audio.AddClip(Tone(clip)));
        // Groups and playlists all have volume 1, so the volumes expected on the device are the
        // master volumes unchanged: 1 x 0.5 for effects and 1 x 0.25 for music.
        audio.AddSoundGroup({"PieceMatch", {"Chime1", "Chime2"}, 1.0f});
        audio.AddSoundGroup({"FailedMatch", {"Bonk"}, 1.0f});
        audio.AddSoundGroup({"GameOver", {"Fanfare"}, 1.0f});
        audio.AddSoundGroup({"ButtonPress", {"Click"}, 1.0f});
        // With shuffling off the song order is fixed, which lets the tests expect Menu1 or Game1
        // first and Menu2 second.
        audio.AddPlaylist({"MainMenu", {"Menu1", "Menu2"}, false, 1.0f});
        audio.AddPlaylist({"InGame", {"Game1", "Game2"}, false, 1.0f});
        // Each controller carries the name of its playlist, so one name finds both in the manager
        // and in the helpers below.
        audio.AddPlaylistController("MainMenu");
        audio.AddPlaylistController("InGame");
    }
    // The player quits while the audio service still exists, and the runtime goes before the
    // player whose scene it was built on. The save is reset before its folder is deleted.
    // Resetting the runtime is harmless when a test has already done so.
    void TearDown() override {
        player.Quit();
        runtime.reset();
        SaveManager::ResetForTests();
        std::filesystem::remove_all(folder);
    }
    // The manager with its two sliders, started (the first frame runs its start-up).
    AudioManager& Started() {
        // The scene owns the manager and the sliders. The slider pointers have to be set before
        // the step, because start-up writes the saved volumes to them.
        engine::GameObject& object = player.GetScene().CreateObject("GameManager");
        manager = &object.AddComponent<AudioManager>();
        manager->MusicVolumeSlider = &player.GetScene().CreateObject("MusicSlider").AddComponent<engine::Slider>();
        manager->EffectsVolumeSlider = &player.GetScene().CreateObject("FxSlider").AddComponent<engine::Slider>();
        player.Step();
        return *manager;
    }
    // A reference into the live save, not a copy: a test that writes through it changes what the
    // manager reads on its next call.
    SettingsData& Settings() { return *SaveManager::Current().GetLocalData().Settings; }
    // Casting to a reference throws std::bad_cast if the runtime holds another kind of device. It
    // needs a live runtime, as do the two helpers below.
    engine::NullAudioDevice& Device() { return dynamic_cast<engine::NullAudioDevice&>(runtime->GetAudio().Device()); }
    // The lookup result is dereferenced unchecked, so the name must be one that SetUp registered.
    engine::PlaylistController& Controller(std::string_view name) { return *runtime->GetAudio().GetPlaylistController(name); }
    const engine::NullAudioDevice::Stream& Stream(std::string_view name) { return Device().StreamState(Controller(name).Stream()); }
    // Keeps only the manager's own lines, so that exact comparisons do not depend on what other
    // parts of the engine log. Searching backwards from position 0 can only match at the start,
    // which makes it a prefix test.
    std::vector<std::string> AudioLines(const LogCapture& log) {
        std::vector<std::string> out;
        for (const std::string& line : log.Texts())
            if (line.rfind("AUDIOMGR ", 0) == 0) out.push_back(line);
        return out;
    }

    std::filesystem::path folder;
    engine::HeadlessPlayer player;
    // Declared after the player, so it is destroyed first even without TearDown.
    std::unique_ptr<engine::EngineRuntime> runtime;
    AudioManager* manager = nullptr;
};

TEST_F(AudioManagerTest, AFreshSaveAppliesItsVolumesAtStartUpAndShowsThemOnTheSliders) {
    // Created before Started() because the lines under test are logged during start-up.
    LogCapture log;
    AudioManager& audio = Started();
    EXPECT_EQ(AudioLines(log), (std::vector<std::string>{"AUDIOMGR Start...", "AUDIOMGR Setting music volume to 0.25",
                                                         "AUDIOMGR Setting fx volume to 0.5"}));
    // The default volumes, 0.25 for music and 0.5 for effects, are assumed by the later tests that
    // check stream and one-shot volumes.
    EXPECT_FLOAT_EQ(runtime->GetAudio().PlaylistMasterVolume(), 0.25f);
    EXPECT_FLOAT_EQ(runtime->GetAudio().MasterVolume(), 0.5f);
    EXPECT_FLOAT_EQ(audio.MusicVolumeSlider->Value(), 0.25f);
    EXPECT_FLOAT_EQ(audio.EffectsVolumeSlider->Value(), 0.5f);
    EXPECT_EQ(Stream("MainMenu").Clip, "");  // no music starts here
    EXPECT_EQ(Stream("InGame").Clip, "");
}

TEST_F(AudioManagerTest, SavedVolumesAreTheOnesApplied) {
    // Both values differ from the defaults and from each other, so falling back to defaults or
    // swapping the two would fail.
    Settings().MusicVolume = 0.8f;
    Settings().EffectsVolume = 0.1f;
    LogCapture log;
    Started();
    EXPECT_TRUE(log.Contains("AUDIOMGR Setting music volume to 0.8"));
    EXPECT_TRUE(log.Contains("AUDIOMGR Setting fx volume to 0.1"));
    EXPECT_FLOAT_EQ(runtime->GetAudio().PlaylistMasterVolume(), 0.8f);
    EXPECT_FLOAT_EQ(runtime->GetAudio().MasterVolume(), 0.1f);
}

TEST_F(AudioManagerTest, EachActionPlaysItsSoundGroupOnceAtTheEffectsVolume) {
    const struct {
        Actions action;
        std::vector<std::string> clips;  // the group's
    } cases[] = {{Actions::Audio_Match, {"Chime1", "Chime2"}},
                 {Actions::Audio_FailedMatch, {"Bonk"}},
                 {Actions::Audio_GameOver, {"Fanfare"}},
                 {Actions::Audio_ButtonPress, {"Click"}}};
    AudioManager& audio = Started();
    for (const auto& c : cases) {
        // The one-shot list grows over the whole loop, so the count is taken anew for each action
        // to prove that it adds exactly one.
        const std::size_t before = Device().OneShots().size();
        audio.Fire(c.action);
        // Fatal on purpose: back() on an empty list would be undefined behaviour.
        ASSERT_EQ(Device().OneShots().size(), before + 1) << AudioManager::ActionName(c.action);
        const auto& shot = Device().OneShots().back();
        // A group with several clips may play either one, so Audio_Match passes with Chime1 or
        // Chime2.
        EXPECT_NE(std::find(c.clips.begin(), c.clips.end(), shot.Clip), c.clips.end()) << AudioManager::ActionName(c.action) << " played " << shot.Clip;
        EXPECT_FLOAT_EQ(shot.Volume, 0.5f);
    }
}

TEST_F(AudioManagerTest, TheBlockedActionPlaysNothingAndLogsNothing) {
    AudioManager& audio = Started();
    // Started after the manager, so the start-up lines do not count against the empty log expected
    // below.
    LogCapture log;
    audio.Fire(Actions::Audio_BlockedAction);
    EXPECT_TRUE(Device().OneShots().empty());
    EXPECT_TRUE(log.Texts().empty());
}

TEST_F(AudioManagerTest, AnUnknownActionIsWarnedAboutByItsValueAndPlaysNothing) {
    AudioManager& audio = Started();
    LogCapture log;
    audio.Fire(static_cast<Actions>(9));
    audio.Fire(static_cast<Actions>(-1));
    // Compares every captured line, so nothing else may be logged. The value is printed signed: -1
    // stays -1.
    EXPECT_EQ(log.Lines(), (std::vector<engine::LogLine>{{LogLevel::Warning, "AUDIOMGR Unrecognized audio action: 9"},
                                                         {LogLevel::Warning, "AUDIOMGR Unrecognized audio action: -1"}}));
    EXPECT_TRUE(Device().OneShots().empty());
}

TEST_F(AudioManagerTest, FiringByNamePlaysThatGroup) {
    AudioManager& audio = Started();
    audio.Fire(std::string("ButtonPress"));
    ASSERT_EQ(Device().OneShots().size(), 1u);
    EXPECT_EQ(Device().OneShots()[0].Clip, "Click");
    audio.Fire(std::string("NoSuchGroup"));
    EXPECT_EQ(Device().OneShots().size(), 1u);
}

// The cases run in order on one manager. The middle four stay on InGame, and the last returns to
// MainMenu, which by then has been stopped and muted, so playing a list must also unmute it.
TEST_F(AudioManagerTest, WithMusicOnEachStatePlaysItsPlaylistAndStopsTheOther) {
    const struct {
        GameStates state;
        std::string playing, stopped;
    } cases[] = {{GameStates::MainMenu, "MainMenu", "InGame"},  {GameStates::Running, "InGame", "MainMenu"},
                 {GameStates::Selection, "InGame", "MainMenu"}, {GameStates::GameOver, "InGame", "MainMenu"},
                 {GameStates::Paused, "InGame", "MainMenu"},    {GameStates::MainMenu, "MainMenu", "InGame"}};
    AudioManager& audio = Started();
    for (const auto& c : cases) {
        const std::string state(GameState::Name(c.state));
        GameState::Current().State = c.state;
        LogCapture log;
        audio.AdjustMusic();
        // Stopping comes before playing, and both lines appear even when the list stays the same,
        // as from Running to Selection; the song then starts again from Game1.
        EXPECT_EQ(AudioLines(log), (std::vector<std::string>{"AUDIOMGR Stopping " + c.stopped, "AUDIOMGR Playing " + c.playing})) << state;
        EXPECT_EQ(Stream(c.playing).Clip, c.playing == "MainMenu" ? "Menu1" : "Game1") << state;  // from the first song
        EXPECT_FLOAT_EQ(Stream(c.playing).Volume, 0.25f) << state;                                // the music volume
        EXPECT_FALSE(Controller(c.playing).IsMuted()) << state;
        EXPECT_EQ(Stream(c.stopped).Clip, "") << state;
        EXPECT_TRUE(Controller(c.stopped).IsMuted()) << state;
    }
}

TEST_F(AudioManagerTest, WithMusicOffBothCallsSilenceEveryPlaylist) {
    AudioManager& audio = Started();
    GameState::Current().State = GameStates::Running;
    // Without a song already playing, the silence checked below would prove nothing.
    audio.AdjustMusic();  // music playing before the switch goes off
    ASSERT_EQ(Stream("InGame").Clip, "Game1");
    Settings().PlayMusic = false;
    for (const GameStates state : {GameStates::MainMenu, GameStates::Running}) {
        GameState::Current().State = state;
        LogCapture log;
        audio.AdjustMusic();
        // The lines are the same for both states, and the second pass logs them again although
        // everything is already silent.
        EXPECT_EQ(AudioLines(log), (std::vector<std::string>{"AUDIOMGR MUSIC OFF", "AUDIOMGR Turning off ALL Playlists..."}));
        for (const char* name : {"MainMenu", "InGame"}) {
            EXPECT_EQ(Stream(name).Clip, "") << name;
            EXPECT_TRUE(Controller(name).IsMuted()) << name;
            EXPECT_FALSE(Controller(name).IsPlaying()) << name;
        }
    }
}

TEST_F(AudioManagerTest, ThePlayingListGoesOnToItsNextSongWhenOneEnds) {
    AudioManager& audio = Started();
    audio.AdjustMusic();  // main menu
    // Marks the end on the device only; the next song is chosen in the following frame. With two
    // songs, the end of Menu2 leads back to Menu1.
    Device().EndStream(Controller("MainMenu").Stream());
    player.Step();
    EXPECT_EQ(Stream("MainMenu").Clip, "Menu2");
    EXPECT_FLOAT_EQ(Stream("MainMenu").Volume, 0.25f);
    Device().EndStream(Controller("MainMenu").Stream());
    player.Step();
    EXPECT_EQ(Stream("MainMenu").Clip, "Menu1");
}

TEST_F(AudioManagerTest, PausingPausesThePlaylistOfTheCurrentState) {
    const struct {
        GameStates state;
        std::string playlist;
    } cases[] = {{GameStates::Running, "InGame"}, {GameStates::MainMenu, "MainMenu"}};
    AudioManager& audio = Started();
    for (const auto& c : cases) {
        GameState::Current().State = c.state;
        // Something must be playing before the pause, since a controller without a song has
        // nothing to hold.
        audio.AdjustMusic();
        audio.PauseMusic(true);
        EXPECT_TRUE(Stream(c.playlist).Paused) << c.playlist;
        audio.PauseMusic(false);
        EXPECT_FALSE(Stream(c.playlist).Paused) << c.playlist;
        EXPECT_EQ(Stream(c.playlist).Clip.empty(), false) << c.playlist;
    }
}

TEST_F(AudioManagerTest, SaveSettingsCopiesTheSlidersIntoTheSettingsOnly) {
    AudioManager& audio = Started();
    // Set after start-up, which would otherwise overwrite the sliders with the saved volumes. Two
    // different values show up a mix-up between music and effects.
    audio.MusicVolumeSlider->SetValue(0.7f);
    audio.EffectsVolumeSlider->SetValue(0.9f);
    EXPECT_FLOAT_EQ(Settings().MusicVolume, 0.25f);  // moving a slider alone does not touch the settings
    audio.SaveSettings();
    EXPECT_FLOAT_EQ(Settings().MusicVolume, 0.7f);
    EXPECT_FLOAT_EQ(Settings().EffectsVolume, 0.9f);
}

TEST_F(AudioManagerTest, WithoutAnAudioServiceTheManagerStillLogsAndDecides) {
    // From here on Device(), Controller() and Stream() must not be used, as they go through the
    // runtime; only the log can be checked.
    runtime.reset();  // no audio system registered
    LogCapture log;
    AudioManager& audio = Started();
    audio.AdjustMusic();
    audio.Fire(Actions::Audio_Match);
    audio.PauseMusic(true);
    // The last two lines come from AdjustMusic in the default main menu state. Fire and PauseMusic
    // add no line of the manager's own.
    EXPECT_EQ(AudioLines(log), (std::vector<std::string>{"AUDIOMGR Start...", "AUDIOMGR Setting music volume to 0.25",
                                                         "AUDIOMGR Setting fx volume to 0.5", "AUDIOMGR Stopping InGame",
                                                         "AUDIOMGR Playing MainMenu"}));
}

}  // namespace
