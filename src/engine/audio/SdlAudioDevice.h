// The real output through SDL2_mixer: every clip is decoded into a mixer chunk; the first
// channels are reserved as playlist streams, the rest are voices for one-shot effects.
// One device may be open at a time (the mixer's channel-finished hook has no user data).
#pragma once

#include "engine/audio/AudioDevice.h"

#include <memory>
#include <string>
#include <vector>

struct Mix_Chunk;

namespace tilvo::engine {

class SdlAudioDevice : public AudioDevice {
public:
    static constexpr int MaxStreams = 4;
    static constexpr int Voices = 12;

    // Opens the default output (the SDL_AUDIODRIVER environment variable picks the driver, e.g.
    // "dummy"); null with error set when there is none.
    static std::unique_ptr<SdlAudioDevice> Open(std::string& error);

    struct Token;  // only Open constructs
    explicit SdlAudioDevice(const Token&);
    ~SdlAudioDevice() override;
    SdlAudioDevice(const SdlAudioDevice&) = delete;
    SdlAudioDevice& operator=(const SdlAudioDevice&) = delete;

    std::string Description() const override { return _description; }
    int LoadClip(const AudioClip& clip, std::string& error) override;
    void UnloadClip(int clip) override;
    void PlayOnce(int clip, float volume) override;
    int OpenStream() override;
    void PlayStream(int stream, int clip, float volume) override;
    void SetStreamVolume(int stream, float volume) override;
    void PauseStream(int stream, bool paused) override;
    void StopStream(int stream) override;
    bool TakeStreamEnded(int stream) override;

private:
    struct ChunkFree {
        void operator()(Mix_Chunk* chunk) const;
    };
    Mix_Chunk* Chunk(int clip) const;
    bool ValidStream(int stream) const { return stream >= 0 && stream < _openStreams; }
    void HaltQuietly(int channel);  // halts without flagging a natural end

    std::vector<std::unique_ptr<Mix_Chunk, ChunkFree>> _chunks;  // id - 1 -> chunk; null once unloaded
    int _openStreams = 0;
    std::string _description;
};

}  // namespace tilvo::engine
