/*
 * Turns game state, game events and saved settings into calls on the engine's audio system. Start
 * applies the saved volumes, AdjustMusic switches between the two playlists, and Fire plays a
 * sound group by action or by name. The audio system is looked up at each use, and when it is
 * absent the calls do nothing beyond logging and moving sliders. Volume changes reach the settings
 * only through SaveSettings, which reads the sliders.
 */
#include "audio/AudioManager.h"

#include "engine/ui/Slider.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"
#include "engine/core/Services.h"
#include "model/GameState.h"
#include "persistence/SaveManager.h"

namespace tilvo {

using engine::Log;

namespace {
// Fetched afresh on each call rather than stored. The settings pointer is dereferenced unchecked,
// so the local save must hold settings before the first use.
SettingsData& Settings() { return *SaveManager::Current().GetLocalData().Settings; }

// The sound group of each action; Audio_BlockedAction has none on purpose.
const char* GroupOf(AudioManager::AudioActions action) {
    switch (action) {
        case AudioManager::AudioActions::Audio_Match: return "PieceMatch";
        case AudioManager::AudioActions::Audio_FailedMatch: return "FailedMatch";
        case AudioManager::AudioActions::Audio_GameOver: return "GameOver";
        case AudioManager::AudioActions::Audio_ButtonPress: return "ButtonPress";
        case AudioManager::AudioActions::Audio_BlockedAction: return nullptr;
    }
    // Reached only by a value outside the enum, such as a number cast to it.
    return nullptr;
}

// The upper bound is the enum's highest value, 4, so -1 and 5 are both rejected. An action added
// after Audio_ButtonPress needs this bound moved as well as a case in GroupOf.
bool Known(AudioManager::AudioActions action) {
    const auto value = static_cast<std::int32_t>(action);
    return value >= 0 && value <= static_cast<std::int32_t>(AudioManager::AudioActions::Audio_ButtonPress);
}
}  // namespace

// Binds to the game state that is current at construction; later state changes are read through
// this pointer.
AudioManager::AudioManager() : _gameState(&GameState::Current()) {}

engine::AudioSystem* AudioManager::Audio() { return engine::Services::Get<engine::AudioSystem>(); }

std::string AudioManager::ActionName(AudioActions action) {
    switch (action) {
        case AudioActions::Audio_Match: return "Audio_Match";
        case AudioActions::Audio_FailedMatch: return "Audio_FailedMatch";
        case AudioActions::Audio_GameOver: return "Audio_GameOver";
        case AudioActions::Audio_BlockedAction: return "Audio_BlockedAction";
        case AudioActions::Audio_ButtonPress: return "Audio_ButtonPress";
    }
    // A value without a name gives its number, so 7 becomes "7" in the warning that Fire logs.
    return std::to_string(static_cast<std::int32_t>(action));
}

// Going through the setters also puts the sliders at the saved values. No music starts here; that
// takes a call to AdjustMusic.
void AudioManager::Start() {
    Log::Info("AUDIOMGR Start...");
    SetMusicVolume(Settings().MusicVolume);
    SetEffectsVolume(Settings().EffectsVolume);
}

// Every state other than MainMenu counts as in-game.
std::string_view AudioManager::CurrentPlaylist() const {
    return _gameState->State == GameState::GameStates::MainMenu ? Playlist_MainMenu : Playlist_InGame;
}

void AudioManager::AdjustMusic() {
    if (!Settings().PlayMusic) {
        Log::Info("AUDIOMGR MUSIC OFF");
        TurnOffAllPlaylists();
        return;
    }
    if (_gameState->State != GameState::GameStates::MainMenu) {
        // The other playlist is stopped first, so the two are not left playing together.
        StopPlaylist(Playlist_MainMenu);
        PlayPlaylist(Playlist_InGame);
    } else {
        StopPlaylist(Playlist_InGame);
        PlayPlaylist(Playlist_MainMenu);
    }
}

// The controller is chosen from the state at the time of the call, so a pause and its resume reach
// the same one only if the game has not crossed between MainMenu and another state in between.
void AudioManager::PauseMusic(bool pause) {
    engine::AudioSystem* audio = Audio();
    engine::PlaylistController* controller = audio ? audio->GetPlaylistController(CurrentPlaylist()) : nullptr;
    if (!controller) return;
    if (pause) {
        controller->Pause();
    } else {
        controller->Resume();
    }
}

void AudioManager::Fire(AudioActions action) {
    // Returns early because this action has no group and would otherwise be logged as
    // unrecognized.
    if (action == AudioActions::Audio_BlockedAction) return;
    const char* group = Known(action) ? GroupOf(action) : nullptr;
    if (!group) {
        Log::WarningText("AUDIOMGR Unrecognized audio action: " + ActionName(action));
        return;
    }
    Fire(std::string(group));
}

void AudioManager::Fire(const std::string& name) {
    // Once and forgotten, at full volume: the master volume is the player's effects volume.
    if (engine::AudioSystem* audio = Audio()) audio->PlaySoundGroup(name, 1.0f);
}

void AudioManager::SaveSettings() {
    SettingsData& settings = Settings();
    // Without a slider the saved volume stays as it is.
    if (MusicVolumeSlider) settings.MusicVolume = MusicVolumeSlider->Value();
    if (EffectsVolumeSlider) settings.EffectsVolume = EffectsVolumeSlider->Value();
}

void AudioManager::SetMusicVolume(float volume) {
    Log::Info("AUDIOMGR Setting music volume to {0}", volume);
    if (engine::AudioSystem* audio = Audio()) audio->SetPlaylistMasterVolume(volume);
    if (MusicVolumeSlider) MusicVolumeSlider->SetValueWithoutNotify(volume);  // the volume is set already
}

void AudioManager::SetEffectsVolume(float volume) {
    Log::Info("AUDIOMGR Setting fx volume to {0}", volume);
    if (engine::AudioSystem* audio = Audio()) audio->SetMasterVolume(volume);
    if (EffectsVolumeSlider) EffectsVolumeSlider->SetValueWithoutNotify(volume);
}

void AudioManager::PlayPlaylist(std::string_view playlist) {
    Log::InfoText("AUDIOMGR Playing " + std::string(playlist));
    engine::AudioSystem* audio = Audio();
    engine::PlaylistController* controller = audio ? audio->GetPlaylistController(playlist) : nullptr;
    if (!controller) return;
    // Undoes the mute left by StopPlaylist or TurnOffAllPlaylists, which would otherwise carry
    // over into the new playback.
    controller->Unmute();
    if (controller->StartPlaylist(std::string(playlist))) controller->PlayNextSong();
}

void AudioManager::StopPlaylist(std::string_view playlist) {
    Log::InfoText("AUDIOMGR Stopping " + std::string(playlist));
    engine::AudioSystem* audio = Audio();
    engine::PlaylistController* controller = audio ? audio->GetPlaylistController(playlist) : nullptr;
    if (!controller) return;
    controller->Stop();
    controller->Mute();
}

void AudioManager::TurnOffAllPlaylists() {
    Log::Info("AUDIOMGR Turning off ALL Playlists...");
    engine::AudioSystem* audio = Audio();
    if (!audio) return;
    for (engine::PlaylistController* controller : audio->PlaylistControllers()) controller->Stop();
    // Muted as well as stopped, the same end state StopPlaylist leaves, so PlayPlaylist can start
    // from either.
    for (engine::PlaylistController* controller : audio->PlaylistControllers()) controller->Mute();
}

}  // namespace tilvo
