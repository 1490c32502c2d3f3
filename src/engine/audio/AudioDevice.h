// What plays sound: decoded clips, fire-and-forget voices for effects and one stream per
// playlist controller. The audio system decides what plays; a device only plays it.
// Main thread only. A stream's natural end is flagged from wherever the backend notices it
// (SDL's audio thread) and taken on the main thread by TakeStreamEnded.
#pragma once

#include "engine/audio/AudioClip.h"

#include <string>

namespace tilvo::engine {

class AudioDevice {
public:
    virtual ~AudioDevice() = default;

    virtual std::string Description() const = 0;                          // for the log
    virtual int LoadClip(const AudioClip& clip, std::string& error) = 0;  // a clip id > 0, or 0 with error set
    virtual void UnloadClip(int clip) = 0;                                // stops it wherever it plays

    virtual void PlayOnce(int clip, float volume) = 0;  // on a free voice; volume 0..1

    virtual int OpenStream() = 0;                                      // a stream id >= 0, or -1 when none is left
    virtual void PlayStream(int stream, int clip, float volume) = 0;   // replaces what the stream plays, unpaused
    virtual void SetStreamVolume(int stream, float volume) = 0;
    virtual void PauseStream(int stream, bool paused) = 0;
    virtual void StopStream(int stream) = 0;
    virtual bool TakeStreamEnded(int stream) = 0;  // true once after the stream's clip played to its end; never after StopStream
};

}  // namespace tilvo::engine
