/*
 * Steps through the songs of a playlist on one device stream. Choosing a playlist builds a list of
 * song indices and rewinds it; each step then takes the next index, finds that song's clip in the
 * audio system and hands it to the stream. The end of a song runs the same step again. The
 * playlist is looked up by name at each use, and no pointer to it is kept between calls.
 */
#include "engine/audio/PlaylistController.h"

#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"

#include <algorithm>
#include <numeric>

namespace tilvo::engine {

PlaylistController::PlaylistController(AudioSystem& system, std::string name, int stream)
    : _system(&system), _name(std::move(name)), _stream(stream) {}

// Returns a reference, so the empty answer needs a string that outlives the call.
const std::string& PlaylistController::CurrentSong() const {
    static const std::string none;
    return _playing ? _currentSong : none;
}

float PlaylistController::EffectiveVolume() const {
    if (_muted) return 0.0f;
    const Playlist* playlist = _system->GetPlaylist(_playlist);
    return _system->PlaylistMasterVolume() * (playlist ? playlist->Volume : 1.0f);
}

void PlaylistController::NewOrder(std::size_t songs) {
    // Without an old order, `songs` is used: it is no valid index, so it matches no first song.
    // With two songs and an old order of [0, 1], a shuffle to [1, 0] is swapped back to [0, 1].
    const std::size_t previous = _order.empty() ? songs : _order.back();
    _order.resize(songs);
    std::iota(_order.begin(), _order.end(), std::size_t{0});
    const Playlist* playlist = _system->GetPlaylist(_playlist);
    if (!playlist || !playlist->Shuffle || songs < 2) return;
    std::shuffle(_order.begin(), _order.end(), _system->RandomGenerator());
    // Going round again must not play the song that just ended twice in a row.
    if (_order.front() == previous) std::swap(_order.front(), _order.back());
}

bool PlaylistController::StartPlaylist(const std::string& playlist) {
    const Playlist* found = _system->GetPlaylist(playlist);
    if (!found) {
        Log::WarningText("Audio: playlist " + playlist + " not found for controller " + _name);
        return false;
    }
    _playlist = playlist;
    // Emptied so that NewOrder finds no previous song and leaves the shuffle of a newly chosen
    // playlist as it falls.
    _order.clear();
    NewOrder(found->Songs.size());
    _next = 0;
    return true;
}

bool PlaylistController::PlayNextSong() {
    const Playlist* playlist = _system->GetPlaylist(_playlist);
    if (!playlist || playlist->Songs.empty()) return false;
    if (_order.size() != playlist->Songs.size()) {  // the playlist was replaced meanwhile
        NewOrder(playlist->Songs.size());
        _next = 0;
    }
    if (_next >= _order.size()) {
        NewOrder(_order.size());
        _next = 0;
    }
    // _next moves on before the clip is looked up, so a song without a clip is passed over by the
    // following call, not tried again.
    const std::string& song = playlist->Songs[_order[_next++]];
    const int clip = _system->ClipId(song);
    if (clip == 0) {
        Log::WarningText("Audio: song " + song + " of playlist " + _playlist + " has no clip");
        return false;
    }
    _currentSong = song;
    _playing = true;
    _paused = false;
    // The volume goes along with the song, so a muted controller starts it at 0.
    _system->Device().PlayStream(_stream, clip, EffectiveVolume());
    return true;
}

void PlaylistController::Stop() {
    _system->Device().StopStream(_stream);
    _playing = false;
    _paused = false;
}

void PlaylistController::Pause() {
    if (!_playing || _paused) return;
    _paused = true;
    _system->Device().PauseStream(_stream, true);
}

void PlaylistController::Resume() {
    if (!_paused) return;
    _paused = false;
    _system->Device().PauseStream(_stream, false);
}

void PlaylistController::Mute() {
    _muted = true;
    ApplyVolume();
}

void PlaylistController::Unmute() {
    _muted = false;
    ApplyVolume();
}

void PlaylistController::ApplyVolume() { _system->Device().SetStreamVolume(_stream, EffectiveVolume()); }

void PlaylistController::OnSongEnded() {
    if (!_playing) return;  // stopped meanwhile: the end belongs to a song no one waits for
    // Cleared first: if no further song can start, the controller must not go on reporting the
    // ended one.
    _playing = false;
    PlayNextSong();
}

}  // namespace tilvo::engine
