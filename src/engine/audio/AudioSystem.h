// The engine's audio service: clips by name, one-shot sound groups, playlists and the
// playlist controllers that play them, a master volume for effects and a playlist master
// volume for music. It runs on a device (SDL2_mixer or the null one) and, once per frame
// before Update, hands songs that ended over to their controllers on the main thread.
#pragma once

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioDevice.h"
#include "engine/audio/Playlist.h"
#include "engine/audio/PlaylistController.h"
#include "engine/audio/SoundGroup.h"

#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace tilvo::engine {

class Scene;

class AudioSystem {
public:
    AudioSystem(Scene& scene, std::unique_ptr<AudioDevice> device);  // adds its frame hook to the scene
    ~AudioSystem();
    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;

    AudioDevice& Device() { return *_device; }

    // Content. A name given again replaces the earlier entry.
    bool AddClip(const AudioClip& clip);  // decodes it on the device; false with an error line when it cannot
    void AddSoundGroup(SoundGroup group);
    void AddPlaylist(Playlist playlist);
    PlaylistController* AddPlaylistController(const std::string& name);  // null (error line) when the device has no stream left
    const SoundGroup* GetSoundGroup(std::string_view name) const;
    const Playlist* GetPlaylist(std::string_view name) const;
    PlaylistController* GetPlaylistController(std::string_view name);
    std::vector<PlaylistController*> PlaylistControllers();

    // One clip of the group once, at volume x the group's x the master volume; false with a
    // warning for an unknown or empty group.
    bool PlaySoundGroup(std::string_view group, float volume = 1.0f);

    void SetMasterVolume(float volume);          // effects, 0..1; applies to the next sounds
    float MasterVolume() const { return _masterVolume; }
    void SetPlaylistMasterVolume(float volume);  // music, 0..1; applies at once to every controller
    float PlaylistMasterVolume() const { return _playlistMasterVolume; }

    void SetSeed(std::uint32_t seed) { _random.seed(seed); }  // picks and shuffles (not the game's generator)
    void Poll();                                              // the frame hook: delivers ended songs

    // For controllers.
    int ClipId(std::string_view name) const;  // 0 when unknown
    std::mt19937& RandomGenerator() { return _random; }

private:
    Scene* _scene;
    int _hook = 0;
    std::unique_ptr<AudioDevice> _device;
    std::map<std::string, int, std::less<>> _clips;
    std::map<std::string, SoundGroup, std::less<>> _groups;
    std::map<std::string, std::string, std::less<>> _lastPick;  // group -> clip, so a group does not repeat itself
    std::map<std::string, Playlist, std::less<>> _playlists;
    std::vector<std::unique_ptr<PlaylistController>> _controllers;
    float _masterVolume = 1.0f;
    float _playlistMasterVolume = 1.0f;
    std::mt19937 _random{20240611u};
};

}  // namespace tilvo::engine
