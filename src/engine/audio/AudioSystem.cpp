/*
 * Maps names to device clip ids and settings, and turns play requests into device calls with the
 * final volume worked out. Effects go straight from PlaySoundGroup to a one-shot voice, while
 * music runs through controllers that each own one stream. Poll closes the loop by passing each
 * ended stream back to its controller. Sound picks and the controllers share one random generator,
 * so a draw by either shifts what the other gets next.
 */
#include "engine/audio/AudioSystem.h"

#include "engine/core/Log.h"
#include "engine/scene/Scene.h"

#include <algorithm>

namespace tilvo::engine {

AudioSystem::AudioSystem(Scene& scene, std::unique_ptr<AudioDevice> device) : _scene(&scene), _device(std::move(device)) {
    // Reads the member, since the device parameter has already been moved from.
    Log::InfoText("Audio: " + _device->Description());
    _hook = scene.AddFrameHook(FramePhase::BeforeUpdate, [this] { Poll(); });
}

AudioSystem::~AudioSystem() {
    // The hook captures this, so it must go before the system does; the scene therefore has to
    // outlive the system. The controllers are then stopped while the device still exists.
    _scene->RemoveFrameHook(_hook);
    for (auto& controller : _controllers) controller->Stop();
}

bool AudioSystem::AddClip(const AudioClip& clip) {
    std::string error;
    // The new clip is loaded before the old one is unloaded, so a failed load leaves the earlier
    // clip of that name playable.
    const int id = _device->LoadClip(clip, error);
    if (id == 0) {
        Log::ErrorText("Audio: cannot load " + error);
        return false;
    }
    if (const auto it = _clips.find(clip.Name()); it != _clips.end()) {
        _device->UnloadClip(it->second);
        it->second = id;
    } else {
        _clips.emplace(clip.Name(), id);
    }
    return true;
}

void AudioSystem::AddSoundGroup(SoundGroup group) {
    _lastPick.erase(group.Name);
    // The key is a copy because the group keeps its own Name, which PlaySoundGroup uses in its
    // warning.
    std::string name = group.Name;
    _groups.insert_or_assign(std::move(name), std::move(group));
}

void AudioSystem::AddPlaylist(Playlist playlist) {
    std::string name = playlist.Name;
    _playlists.insert_or_assign(std::move(name), std::move(playlist));
}

PlaylistController* AudioSystem::AddPlaylistController(const std::string& name) {
    if (PlaylistController* existing = GetPlaylistController(name)) return existing;
    const int stream = _device->OpenStream();
    if (stream < 0) {
        Log::ErrorText("Audio: no stream left for playlist controller " + name);
        return nullptr;
    }
    // Controllers are held by pointer, so addresses handed out earlier stay valid when the vector
    // grows.
    _controllers.push_back(std::make_unique<PlaylistController>(*this, name, stream));
    return _controllers.back().get();
}

const SoundGroup* AudioSystem::GetSoundGroup(std::string_view name) const {
    const auto it = _groups.find(name);
    return it == _groups.end() ? nullptr : &it->second;
}

const Playlist* AudioSystem::GetPlaylist(std::string_view name) const {
    const auto it = _playlists.find(name);
    return it == _playlists.end() ? nullptr : &it->second;
}

PlaylistController* AudioSystem::GetPlaylistController(std::string_view name) {
    for (auto& controller : _controllers)
        if (controller->Name() == name) return controller.get();
    return nullptr;
}

std::vector<PlaylistController*> AudioSystem::PlaylistControllers() {
    std::vector<PlaylistController*> out;
    for (auto& controller : _controllers) out.push_back(controller.get());
    return out;
}

int AudioSystem::ClipId(std::string_view name) const {
    const auto it = _clips.find(name);
    return it == _clips.end() ? 0 : it->second;
}

bool AudioSystem::PlaySoundGroup(std::string_view name, float volume) {
    const SoundGroup* group = GetSoundGroup(name);
    if (!group || group->Clips.empty()) {
        Log::WarningText("Audio: sound group " + std::string(name) + " not found");
        return false;
    }
    std::size_t pick = 0;
    if (group->Clips.size() > 1) {
        // Any clip but the one played last, so a repeated sound still varies.
        const auto last = _lastPick.find(name);
        std::vector<std::size_t> choices;
        for (std::size_t i = 0; i < group->Clips.size(); ++i)
            if (last == _lastPick.end() || group->Clips[i] != last->second) choices.push_back(i);
        if (choices.empty()) choices.push_back(0);  // every entry names the same clip
        pick = choices[std::uniform_int_distribution<std::size_t>(0, choices.size() - 1)(_random)];
    }
    const std::string& clipName = group->Clips[pick];
    // Recorded before the clip is looked up, so a name with no loaded clip also counts as the last
    // pick and the next call tries a different one.
    _lastPick.insert_or_assign(std::string(name), clipName);
    const int clip = ClipId(clipName);
    if (clip == 0) {
        Log::WarningText("Audio: clip " + clipName + " of sound group " + group->Name + " not found");
        return false;
    }
    // The request is clamped before scaling: a volume of 2 becomes 1, and with a group volume of
    // 0.8 and a master volume of 0.5 the device gets 0.4.
    _device->PlayOnce(clip, std::clamp(volume, 0.0f, 1.0f) * group->Volume * _masterVolume);
    return true;
}

void AudioSystem::SetMasterVolume(float volume) { _masterVolume = std::clamp(volume, 0.0f, 1.0f); }

void AudioSystem::SetPlaylistMasterVolume(float volume) {
    _playlistMasterVolume = std::clamp(volume, 0.0f, 1.0f);
    for (auto& controller : _controllers) controller->ApplyVolume();
}

void AudioSystem::Poll() {
    for (auto& controller : _controllers)
        if (_device->TakeStreamEnded(controller->Stream())) controller->OnSongEnded();
}

}  // namespace tilvo::engine
