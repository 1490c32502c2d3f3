// Decides what the game sounds like: the menu or in-game playlist by the game state, a sound
// group per game event, and the player's volumes from the settings of the local save. The
// engine's audio system does the playing.
#pragma once

#include "engine/scene/Component.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace tilvo {

namespace engine {
class AudioSystem;
class Slider;
}  // namespace engine

class GameState;

class AudioManager : public engine::Component {
public:
    enum class AudioActions : std::int32_t {
        Audio_Match = 0,
        Audio_FailedMatch = 1,
        Audio_GameOver = 2,
        Audio_BlockedAction = 3,
        Audio_ButtonPress = 4
    };

    // Each is both a playlist controller's name and the name of the playlist it plays.
    static constexpr std::string_view Playlist_InGame = "InGame";
    static constexpr std::string_view Playlist_MainMenu = "MainMenu";
    static constexpr std::string_view Bus_Effects = "Effects";  // the effects bus of the audio set-up; nothing here routes to it

    engine::Slider* MusicVolumeSlider = nullptr;  // the options screen's sliders (authored)
    engine::Slider* EffectsVolumeSlider = nullptr;

    AudioManager();

    void AdjustMusic();                  // the playlist that fits the game state, or none with music off
    void PauseMusic(bool pause);         // the current state's playlist controller
    void Fire(AudioActions action);      // that action's sound group once; Audio_BlockedAction is silent
    void Fire(const std::string& name);  // the sound group `name` once (authored interface events)
    void SaveSettings();                 // slider values into the settings; the caller writes the save

    static std::string ActionName(AudioActions action);  // "Audio_Match", or the number of an unknown value

protected:
    void Start() override;

private:
    void SetMusicVolume(float volume);
    void SetEffectsVolume(float volume);
    void PlayPlaylist(std::string_view playlist);
    void StopPlaylist(std::string_view playlist);
    void TurnOffAllPlaylists();
    std::string_view CurrentPlaylist() const;
    static engine::AudioSystem* Audio();

    GameState* _gameState;
};

}  // namespace tilvo
