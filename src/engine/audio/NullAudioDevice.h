// The device of headless runs and tests: opens nothing and plays nothing, but keeps what it
// was asked, so tests can check what would be heard. EndStream stands in for a song that
// ran out.
#pragma once

#include "engine/audio/AudioDevice.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace tilvo::engine {

class NullAudioDevice : public AudioDevice {
public:
    struct OneShot {
        std::string Clip;
        float Volume = 0;
    };
    struct Stream {
        std::string Clip;  // empty when stopped
        float Volume = 0;
        bool Paused = false;
    };

    std::string Description() const override { return "null audio device"; }
    int LoadClip(const AudioClip& clip, std::string& error) override;
    void UnloadClip(int clip) override;
    void PlayOnce(int clip, float volume) override;
    int OpenStream() override;
    void PlayStream(int stream, int clip, float volume) override;
    void SetStreamVolume(int stream, float volume) override;
    void PauseStream(int stream, bool paused) override;
    void StopStream(int stream) override;
    bool TakeStreamEnded(int stream) override;

    // Test controls and record.
    void EndStream(int stream);                                // the song on it plays out (flagged as the audio thread would)
    const std::vector<OneShot>& OneShots() const { return _oneShots; }
    const Stream& StreamState(int stream) const { return _streams.at(static_cast<std::size_t>(stream)).State; }
    int StreamCount() const { return static_cast<int>(_streams.size()); }
    const std::string& ClipName(int clip) const;               // "" for an unknown id

private:
    struct StreamSlot {
        Stream State;
        std::unique_ptr<std::atomic<bool>> Ended = std::make_unique<std::atomic<bool>>(false);
    };
    std::vector<std::string> _clips;  // id - 1 -> name; "" once unloaded
    std::vector<OneShot> _oneShots;
    std::vector<StreamSlot> _streams;
};

}  // namespace tilvo::engine
