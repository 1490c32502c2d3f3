/*
 * Holds a sound in one of two forms and can write either out as a file image. A positive sample
 * rate is what marks a clip as PCM, so the two factories decide the form and the other methods
 * branch on it.
 */
#include "engine/audio/AudioClip.h"

namespace tilvo::engine {

namespace {
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    // Lowest byte first, as WAV requires: 0x12345678 becomes 78 56 34 12.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void Put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void PutTag(std::vector<std::uint8_t>& out, const char* tag) { out.insert(out.end(), tag, tag + 4); }
}  // namespace

AudioClip AudioClip::FromEncoded(std::string name, std::vector<std::uint8_t> bytes) {
    AudioClip clip;
    clip._name = std::move(name);
    clip._encoded = std::move(bytes);
    return clip;
}

AudioClip AudioClip::FromPcm(std::string name, std::vector<std::int16_t> samples, int sampleRate, int channels) {
    AudioClip clip;
    clip._name = std::move(name);
    clip._samples = std::move(samples);
    // The fallback must stay above zero, or the clip would count as encoded and its samples be
    // ignored.
    clip._sampleRate = sampleRate > 0 ? sampleRate : 22050;
    clip._channels = channels > 0 ? channels : 1;
    return clip;
}

double AudioClip::DurationSeconds() const {
    if (!IsPcm()) return 0.0;
    // Samples count every channel, so 88200 stereo samples at 44100 Hz last 88200 / 2 / 44100 = 1
    // second.
    return static_cast<double>(_samples.size()) / _channels / _sampleRate;
}

std::vector<std::uint8_t> AudioClip::ToWav() const {
    if (!IsPcm()) return _encoded;
    const auto dataBytes = static_cast<std::uint32_t>(_samples.size() * sizeof(std::int16_t));
    std::vector<std::uint8_t> out;
    out.reserve(44 + dataBytes);
    PutTag(out, "RIFF");
    // The RIFF size leaves out its own tag and size field: the 44-byte header less 8, plus the
    // data.
    Put32(out, 36 + dataBytes);
    PutTag(out, "WAVE");
    PutTag(out, "fmt ");
    Put32(out, 16);
    Put16(out, 1);  // integer PCM
    Put16(out, static_cast<std::uint16_t>(_channels));
    Put32(out, static_cast<std::uint32_t>(_sampleRate));
    // Bytes per second, then bytes per frame: 44100 Hz stereo gives 176400 and 4.
    Put32(out, static_cast<std::uint32_t>(_sampleRate * _channels * 2));
    Put16(out, static_cast<std::uint16_t>(_channels * 2));
    Put16(out, 16);
    PutTag(out, "data");
    Put32(out, dataBytes);
    for (const std::int16_t s : _samples) Put16(out, static_cast<std::uint16_t>(s));
    return out;
}

}  // namespace tilvo::engine
