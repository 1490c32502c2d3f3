// The game's sounds made in code at start-up: short tonal effects and two looping music
// tracks, 22 kHz mono 16-bit. Nothing is shipped as a file; each clip takes a few ms to make.
#pragma once

#include "engine/audio/AudioClip.h"

#include <string>

namespace tilvo {

class SoundSynth {
public:
    static constexpr int SampleRate = 22050;

    static engine::AudioClip MatchChime(std::string name, int rootNote, int upperNote);  // two bell notes, the upper one late
    static engine::AudioClip FailedBonk(std::string name, float hz);                     // a soft low thud falling in pitch
    static engine::AudioClip GameOverArpeggio(std::string name);                         // a rising major arpeggio into a chord
    static engine::AudioClip ButtonClick(std::string name, float hz);                    // a short bright tick
    static engine::AudioClip MenuTheme(std::string name);                                // calm, 8 bars, loops seamlessly
    static engine::AudioClip PlayTheme(std::string name);                                // lighter and quicker, 8 bars, loops seamlessly

    static float NoteHz(int midiNote);  // 69 = A4 = 440 Hz
};

}  // namespace tilvo
