#include "engine/audio/SdlAudioDevice.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>

namespace tilvo::engine {

namespace {
constexpr int OutputRate = 44100;
constexpr int OutputChunk = 1024;  // ~23 ms: short enough for taps to feel immediate

// The mixer calls back with only a channel number, from its audio thread or from inside a
// halt on ours, so the flags live here rather than in the device.
std::array<std::atomic<bool>, SdlAudioDevice::MaxStreams> g_streamEnded{};
std::array<std::atomic<bool>, SdlAudioDevice::MaxStreams> g_streamHalting{};
std::atomic<bool> g_deviceOpen{false};

void SDLCALL OnChannelFinished(int channel) {
    if (channel < 0 || channel >= SdlAudioDevice::MaxStreams) return;
    if (!g_streamHalting[static_cast<std::size_t>(channel)].load()) g_streamEnded[static_cast<std::size_t>(channel)].store(true);
}

int MixVolume(float volume) { return static_cast<int>(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME)); }
}  // namespace

struct SdlAudioDevice::Token {};

SdlAudioDevice::SdlAudioDevice(const Token&) {}

void SdlAudioDevice::ChunkFree::operator()(Mix_Chunk* chunk) const { Mix_FreeChunk(chunk); }

std::unique_ptr<SdlAudioDevice> SdlAudioDevice::Open(std::string& error) {
    if (g_deviceOpen.exchange(true)) {
        error = "an audio device is already open";
        return nullptr;
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = std::string("SDL audio: ") + SDL_GetError();
        g_deviceOpen.store(false);
        return nullptr;
    }
    if (Mix_OpenAudio(OutputRate, AUDIO_S16SYS, 2, OutputChunk) != 0) {
        error = std::string("SDL_mixer: ") + Mix_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        g_deviceOpen.store(false);
        return nullptr;
    }
    Mix_Init(MIX_INIT_OGG);  // WAV needs no decoder; without OGG such clips fail to load, with a reason
    Mix_AllocateChannels(MaxStreams + Voices);
    Mix_ReserveChannels(MaxStreams);
    for (std::size_t i = 0; i < MaxStreams; ++i) {
        g_streamEnded[i].store(false);
        g_streamHalting[i].store(false);
    }
    Mix_ChannelFinished(&OnChannelFinished);

    auto device = std::make_unique<SdlAudioDevice>(Token{});
    int frequency = 0, channels = 0;
    Uint16 format = 0;
    Mix_QuerySpec(&frequency, &format, &channels);
    const char* driver = SDL_GetCurrentAudioDriver();
    device->_description = std::string("SDL_mixer on ") + (driver ? driver : "?") + ", " + std::to_string(frequency) + " Hz, " +
                           std::to_string(channels) + " channels";
    return device;
}

SdlAudioDevice::~SdlAudioDevice() {
    Mix_ChannelFinished(nullptr);
    Mix_HaltChannel(-1);
    _chunks.clear();  // chunks go before the mixer closes
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    g_deviceOpen.store(false);
}

Mix_Chunk* SdlAudioDevice::Chunk(int clip) const {
    if (clip <= 0 || clip > static_cast<int>(_chunks.size())) return nullptr;
    return _chunks[static_cast<std::size_t>(clip - 1)].get();
}

int SdlAudioDevice::LoadClip(const AudioClip& clip, std::string& error) {
    // PCM goes through a WAV header too, so the mixer converts rate and channels for us.
    const std::vector<std::uint8_t> bytes = clip.ToWav();
    if (bytes.empty()) {
        error = "clip " + clip.Name() + " holds no sound";
        return 0;
    }
    SDL_RWops* source = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    Mix_Chunk* chunk = source ? Mix_LoadWAV_RW(source, 1) : nullptr;
    if (!chunk) {
        error = "clip " + clip.Name() + ": " + Mix_GetError();
        return 0;
    }
    _chunks.emplace_back(chunk);
    return static_cast<int>(_chunks.size());
}

void SdlAudioDevice::UnloadClip(int clip) {
    Mix_Chunk* chunk = Chunk(clip);
    if (!chunk) return;
    for (int channel = 0; channel < MaxStreams + Voices; ++channel)
        if (Mix_Playing(channel) && Mix_GetChunk(channel) == chunk) HaltQuietly(channel);
    _chunks[static_cast<std::size_t>(clip - 1)].reset();
}

void SdlAudioDevice::PlayOnce(int clip, float volume) {
    Mix_Chunk* chunk = Chunk(clip);
    if (!chunk) return;
    // A channel that is not playing cannot start by itself, so its volume is set before the
    // sound begins; with every voice busy the sound is dropped.
    for (int channel = MaxStreams; channel < MaxStreams + Voices; ++channel) {
        if (Mix_Playing(channel)) continue;
        Mix_Volume(channel, MixVolume(volume));
        Mix_PlayChannel(channel, chunk, 0);
        return;
    }
}

int SdlAudioDevice::OpenStream() { return _openStreams < MaxStreams ? _openStreams++ : -1; }

void SdlAudioDevice::HaltQuietly(int channel) {
    const bool stream = channel >= 0 && channel < MaxStreams;
    if (stream) g_streamHalting[static_cast<std::size_t>(channel)].store(true);
    Mix_HaltChannel(channel);  // calls OnChannelFinished before it returns
    if (stream) {
        g_streamEnded[static_cast<std::size_t>(channel)].store(false);
        g_streamHalting[static_cast<std::size_t>(channel)].store(false);
    }
}

void SdlAudioDevice::PlayStream(int stream, int clip, float volume) {
    Mix_Chunk* chunk = Chunk(clip);
    if (!ValidStream(stream) || !chunk) return;
    HaltQuietly(stream);
    Mix_Volume(stream, MixVolume(volume));
    Mix_PlayChannel(stream, chunk, 0);
}

void SdlAudioDevice::SetStreamVolume(int stream, float volume) {
    if (ValidStream(stream)) Mix_Volume(stream, MixVolume(volume));
}

void SdlAudioDevice::PauseStream(int stream, bool paused) {
    if (!ValidStream(stream)) return;
    if (paused) {
        Mix_Pause(stream);
    } else {
        Mix_Resume(stream);
    }
}

void SdlAudioDevice::StopStream(int stream) {
    if (ValidStream(stream)) HaltQuietly(stream);
}

bool SdlAudioDevice::TakeStreamEnded(int stream) {
    return ValidStream(stream) && g_streamEnded[static_cast<std::size_t>(stream)].exchange(false);
}

}  // namespace tilvo::engine
