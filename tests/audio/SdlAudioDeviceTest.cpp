// The SDL2_mixer device on SDL's "dummy" driver, which mixes in real time without any sound
// hardware: decoding, stream ends flagged from the audio thread, and stops that are not ends.
#include "engine/audio/SdlAudioDevice.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>

using namespace tilvo::engine;

namespace {

AudioClip ShortTone(const std::string& name) {
    std::vector<std::int16_t> samples(1100);  // 50 ms at 22 kHz
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<std::int16_t>(6000 * std::sin(0.12 * static_cast<double>(i)));
    return AudioClip::FromPcm(name, std::move(samples), 22050);
}

class SdlAudioDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);  // never a real sound device in tests
        std::string error;
        device = SdlAudioDevice::Open(error);
        ASSERT_NE(device, nullptr) << error;
    }
    // Waits for the mixer thread to reach the end of the clip; the limit only guards a hang.
    bool EndsWithin(int stream, Uint32 limitMs) {
        const Uint32 start = SDL_GetTicks();
        while (SDL_GetTicks() - start < limitMs) {
            if (device->TakeStreamEnded(stream)) return true;
            SDL_Delay(5);
        }
        return false;
    }
    std::unique_ptr<SdlAudioDevice> device;
};

TEST_F(SdlAudioDeviceTest, OpensOnTheDummyDriverAndOnlyOnceAtATime) {
    EXPECT_NE(device->Description().find("dummy"), std::string::npos) << device->Description();
    std::string error;
    EXPECT_EQ(SdlAudioDevice::Open(error), nullptr);
    EXPECT_EQ(error, "an audio device is already open");
}

TEST_F(SdlAudioDeviceTest, LoadsGeneratedPcmAndWavBytesAndRefusesOtherBytes) {
    std::string error;
    EXPECT_GT(device->LoadClip(ShortTone("pcm"), error), 0) << error;
    EXPECT_GT(device->LoadClip(AudioClip::FromEncoded("wav", ShortTone("x").ToWav()), error), 0) << error;
    EXPECT_EQ(device->LoadClip(AudioClip::FromEncoded("junk", {'n', 'o', 't', ' ', 'a', 'u', 'd', 'i', 'o'}), error), 0);
    EXPECT_EQ(error.rfind("clip junk: ", 0), 0u) << error;
}

TEST_F(SdlAudioDeviceTest, AStreamThatPlaysToItsEndIsReportedOnceAndAStoppedOneNever) {
    std::string error;
    const int clip = device->LoadClip(ShortTone("tone"), error);
    const int stream = device->OpenStream();
    ASSERT_GE(stream, 0);
    device->PlayStream(stream, clip, 0.2f);
    EXPECT_TRUE(EndsWithin(stream, 5000));
    EXPECT_FALSE(device->TakeStreamEnded(stream));  // taken once

    device->PlayStream(stream, clip, 0.2f);
    device->PlayStream(stream, clip, 0.2f);  // replacing a song is not its end
    device->StopStream(stream);
    SDL_Delay(120);  // longer than the clip: had it kept playing, it would have ended
    EXPECT_FALSE(device->TakeStreamEnded(stream));
}

TEST_F(SdlAudioDeviceTest, HandsOutAFixedNumberOfStreams) {
    for (int i = 0; i < SdlAudioDevice::MaxStreams; ++i) EXPECT_EQ(device->OpenStream(), i);
    EXPECT_EQ(device->OpenStream(), -1);
}

}  // namespace
