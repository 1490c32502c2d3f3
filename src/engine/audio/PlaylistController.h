// One music channel of the audio system, known by name: it is given a playlist, plays its
// songs in turn (the next one when a song ends) and can be muted, paused and stopped.
#pragma once

#include <string>
#include <vector>

namespace tilvo::engine {

class AudioSystem;

class PlaylistController {
public:
    PlaylistController(AudioSystem& system, std::string name, int stream);
    PlaylistController(const PlaylistController&) = delete;
    PlaylistController& operator=(const PlaylistController&) = delete;

    const std::string& Name() const { return _name; }

    bool StartPlaylist(const std::string& playlist);  // selects it from its first song (a new order if shuffled); plays nothing yet
    bool PlayNextSong();                              // the following song of the playlist, from its start; false without songs
    void Stop();                                      // silence; the next PlayNextSong goes on from the song after the last one
    void Pause();                                     // holds the song where it is
    void Resume();
    void Mute();                                      // keeps playing at volume 0
    void Unmute();

    bool IsPlaying() const { return _playing; }       // a song is running (paused or not)
    bool IsPaused() const { return _paused; }
    bool IsMuted() const { return _muted; }
    const std::string& CurrentSong() const;           // "" when none plays
    float EffectiveVolume() const;                    // what the device is told

    // Called by the audio system.
    int Stream() const { return _stream; }
    void ApplyVolume();
    void OnSongEnded();

private:
    void NewOrder(std::size_t songs);

    AudioSystem* _system;
    std::string _name;
    int _stream;
    std::string _playlist;
    std::vector<std::size_t> _order;  // song indices in playing order
    std::size_t _next = 0;            // position in _order of the song PlayNextSong plays
    std::string _currentSong;
    bool _playing = false;
    bool _paused = false;
    bool _muted = false;
};

}  // namespace tilvo::engine
