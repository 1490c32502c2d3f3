// A named piece of sound: either encoded bytes (a WAV or OGG file's contents) or 16-bit PCM
// made in code. The device decodes it once when it is added to the audio system.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tilvo::engine {

class AudioClip {
public:
    AudioClip() = default;
    static AudioClip FromEncoded(std::string name, std::vector<std::uint8_t> bytes);                       // WAV or OGG file bytes
    static AudioClip FromPcm(std::string name, std::vector<std::int16_t> samples, int sampleRate, int channels = 1);  // interleaved

    const std::string& Name() const { return _name; }
    bool IsPcm() const { return _sampleRate > 0; }
    const std::vector<std::uint8_t>& Encoded() const { return _encoded; }
    const std::vector<std::int16_t>& Samples() const { return _samples; }
    int SampleRate() const { return _sampleRate; }
    int Channels() const { return _channels; }
    double DurationSeconds() const;  // PCM only; 0 for encoded bytes (not decoded here)

    // The clip as a RIFF WAV file: the PCM wrapped in a header, or the encoded bytes unchanged.
    std::vector<std::uint8_t> ToWav() const;

private:
    std::string _name;
    std::vector<std::uint8_t> _encoded;
    std::vector<std::int16_t> _samples;
    int _sampleRate = 0;
    int _channels = 0;
};

}  // namespace tilvo::engine
