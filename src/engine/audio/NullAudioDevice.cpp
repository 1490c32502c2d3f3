/*
 * Stands in for real playback by recording what would be heard: clip names, one-shots and the
 * state of each stream. No time passes here, so a song ends when EndStream is called, which raises
 * the flag that TakeStreamEnded later collects. An empty name means an unloaded clip or an idle
 * stream throughout.
 */
#include "engine/audio/NullAudioDevice.h"

namespace tilvo::engine {

namespace {
// ClipName returns a reference, so its answer for unknown ids needs static lifetime.
const std::string NoName;
}

int NullAudioDevice::LoadClip(const AudioClip& clip, std::string& error) {
    if (clip.IsPcm() ? clip.Samples().empty() : clip.Encoded().empty()) {
        error = "clip " + clip.Name() + " holds no sound";
        return 0;
    }
    _clips.push_back(clip.Name());
    // Ids are the slot index plus one, which keeps 0 free for failure: the first clip gets 1.
    return static_cast<int>(_clips.size());
}

void NullAudioDevice::UnloadClip(int clip) {
    if (clip <= 0 || clip > static_cast<int>(_clips.size())) return;
    for (auto& slot : _streams)
        if (!slot.State.Clip.empty() && slot.State.Clip == _clips[static_cast<std::size_t>(clip - 1)]) slot.State = {};
    // The slot is blanked, not erased, because erasing would shift the ids of later clips.
    _clips[static_cast<std::size_t>(clip - 1)].clear();
}

const std::string& NullAudioDevice::ClipName(int clip) const {
    if (clip <= 0 || clip > static_cast<int>(_clips.size())) return NoName;
    return _clips[static_cast<std::size_t>(clip - 1)];
}

void NullAudioDevice::PlayOnce(int clip, float volume) {
    if (!ClipName(clip).empty()) _oneShots.push_back({ClipName(clip), volume});
}

int NullAudioDevice::OpenStream() {
    _streams.emplace_back();
    return static_cast<int>(_streams.size()) - 1;
}

void NullAudioDevice::PlayStream(int stream, int clip, float volume) {
    // An unknown or unloaded clip leaves the stream playing what it had.
    if (stream < 0 || stream >= StreamCount() || ClipName(clip).empty()) return;
    auto& slot = _streams[static_cast<std::size_t>(stream)];
    slot.State = {ClipName(clip), volume, false};
    // Drops an end not yet collected, which would otherwise be taken for the end of the new song.
    slot.Ended->store(false);
}

void NullAudioDevice::SetStreamVolume(int stream, float volume) {
    if (stream >= 0 && stream < StreamCount()) _streams[static_cast<std::size_t>(stream)].State.Volume = volume;
}

void NullAudioDevice::PauseStream(int stream, bool paused) {
    if (stream < 0 || stream >= StreamCount()) return;
    auto& state = _streams[static_cast<std::size_t>(stream)].State;
    if (!state.Clip.empty()) state.Paused = paused;
}

void NullAudioDevice::StopStream(int stream) {
    if (stream < 0 || stream >= StreamCount()) return;
    auto& slot = _streams[static_cast<std::size_t>(stream)];
    slot.State.Clip.clear();
    slot.State.Paused = false;
    slot.Ended->store(false);
}

bool NullAudioDevice::TakeStreamEnded(int stream) {
    if (stream < 0 || stream >= StreamCount()) return false;
    // Reads and clears in one step, so an end is reported once.
    return _streams[static_cast<std::size_t>(stream)].Ended->exchange(false);
}

void NullAudioDevice::EndStream(int stream) {
    if (stream < 0 || stream >= StreamCount()) return;
    auto& slot = _streams[static_cast<std::size_t>(stream)];
    // An idle or stopped stream has nothing to finish, so no end is flagged.
    if (slot.State.Clip.empty()) return;
    slot.State.Clip.clear();
    slot.State.Paused = false;
    slot.Ended->store(true);
}

}  // namespace tilvo::engine
