#include "audio/SoundSynth.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace tilvo {

namespace {
constexpr float Rate = static_cast<float>(SoundSynth::SampleRate);
constexpr int TableBits = 12;
constexpr std::uint32_t TableSize = 1u << TableBits;

// One sine period; every oscillator below reads it instead of calling sin per sample.
const std::array<float, TableSize>& SineTable() {
    static const std::array<float, TableSize> table = [] {
        std::array<float, TableSize> t{};
        for (std::uint32_t i = 0; i < TableSize; ++i) t[i] = static_cast<float>(std::sin(2.0 * 3.14159265358979323846 * i / TableSize));
        return t;
    }();
    return table;
}

enum class Timbre { Sine, Bell, Soft, Pluck };

struct Note {
    float start = 0;     // seconds
    float length = 0;    // seconds until the release
    float hz = 440;
    float gain = 0.3f;
    Timbre timbre = Timbre::Sine;
    float decay = 3.0f;  // amplitude halves every 1/decay seconds
    float glide = 1.0f;  // pitch factor reached at the end (a falling thud < 1)
};

// Adds one note into the buffer. With wrap, the tail past the end lands at the start, so the
// buffer repeats without a seam. Phases are 32-bit fixed point (the top bits index the table),
// so they wrap by themselves; the note is cut into stretches (attack, sustain, release, either
// side of the wrap) so the per-sample loop has no branches.
template <Timbre T>
void AddNoteAs(std::vector<float>& out, const Note& n, bool wrap) {
    const float* sine = SineTable().data();
    const std::size_t size = out.size();
    const auto first = static_cast<std::size_t>(n.start * Rate);
    if (size == 0 || (first >= size && !wrap)) return;
    const auto attack = std::max<std::size_t>(1, static_cast<std::size_t>(0.006f * Rate));
    const auto sustain = std::max(attack, static_cast<std::size_t>(n.length * Rate));
    const auto release = static_cast<std::size_t>(0.04f * Rate);
    const std::size_t total = std::min(sustain + release, wrap ? size : size - first);
    const float decayStep = std::exp2(-n.decay / Rate);
    const float decay2 = decayStep * decayStep;  // the overtones die first, as on a struck bar
    const double glideStep = std::pow(static_cast<double>(n.glide), 1.0 / static_cast<double>(sustain + release));
    constexpr double PhaseUnit = 4294967296.0 / Rate;  // one cycle is 2^32
    constexpr int Shift = 32 - TableBits;
    constexpr float Ratio3 = 2.76f;  // a bell's inharmonic partial
    constexpr float Gain2 = T == Timbre::Bell ? 0.35f : T == Timbre::Soft ? 0.18f : T == Timbre::Pluck ? 0.45f : 0.0f;
    constexpr float Gain3 = T == Timbre::Bell ? 0.12f : 0.0f;
    double step = n.hz * PhaseUnit;
    std::uint32_t phase = 0, phase2 = 0, phase3 = 0;
    float env = n.gain, env2 = n.gain;

    std::size_t cuts[] = {0, attack, sustain, total, size - first % size};
    std::sort(std::begin(cuts), std::end(cuts));
    for (std::size_t c = 0; c + 1 < std::size(cuts); ++c) {
        const std::size_t a = cuts[c], b = std::min(cuts[c + 1], total);
        if (a >= b) continue;
        float ramp = a < attack ? static_cast<float>(a) / static_cast<float>(attack)
                     : a < sustain ? 1.0f
                                   : 1.0f - static_cast<float>(a - sustain) / static_cast<float>(release);
        const float rampStep = a < attack ? 1.0f / static_cast<float>(attack) : a < sustain ? 0.0f : -1.0f / static_cast<float>(release);
        float* data = out.data() + (first % size + a) % size;  // the sample of step a; no stretch crosses the wrap
        for (std::size_t i = a; i < b; ++i, ++data) {
            float v = env * sine[phase >> Shift];
            if constexpr (T == Timbre::Soft) v += env * Gain2 * sine[phase2 >> Shift];
            if constexpr (T == Timbre::Bell || T == Timbre::Pluck) v += env2 * Gain2 * sine[phase2 >> Shift];
            if constexpr (T == Timbre::Bell) v += env2 * Gain3 * sine[phase3 >> Shift];
            *data += ramp * v;
            ramp += rampStep;
            const auto istep = static_cast<std::uint32_t>(step);
            phase += istep;
            if constexpr (T != Timbre::Sine) phase2 += istep * 2u;
            if constexpr (T == Timbre::Bell) phase3 += static_cast<std::uint32_t>(step * Ratio3);
            env *= decayStep;
            if constexpr (T == Timbre::Bell || T == Timbre::Pluck) env2 *= decay2;
            step *= glideStep;
        }
    }
}

void AddNote(std::vector<float>& out, const Note& n, bool wrap) {
    switch (n.timbre) {
        case Timbre::Sine: AddNoteAs<Timbre::Sine>(out, n, wrap); break;
        case Timbre::Bell: AddNoteAs<Timbre::Bell>(out, n, wrap); break;
        case Timbre::Soft: AddNoteAs<Timbre::Soft>(out, n, wrap); break;
        case Timbre::Pluck: AddNoteAs<Timbre::Pluck>(out, n, wrap); break;
    }
}

// Scales to the given peak and converts to 16-bit samples.
engine::AudioClip Finish(std::string name, const std::vector<float>& mix, float peak) {
    float highest = 0;
    for (const float v : mix) highest = std::max(highest, std::abs(v));
    const float gain = highest > 0 ? peak / highest : 0;
    std::vector<std::int16_t> samples(mix.size());
    const float toInt = gain * 32767.0f;
    for (std::size_t i = 0; i < mix.size(); ++i) {
        const float v = std::clamp(mix[i] * toInt, -32767.0f, 32767.0f);
        samples[i] = static_cast<std::int16_t>(v + (v < 0 ? -0.5f : 0.5f));
    }
    return engine::AudioClip::FromPcm(std::move(name), std::move(samples), SoundSynth::SampleRate, 1);
}

std::vector<float> Buffer(float seconds) { return std::vector<float>(static_cast<std::size_t>(seconds * Rate), 0.0f); }

struct Chord {
    int bass;                  // midi note
    std::array<int, 3> tones;  // midi notes of the broken chord
};

// A looping track: the chord progression played `rounds` times, a bass note per half bar and
// a broken chord in eighths, under a melody of (note, beats) pairs (0 is a rest). Four beats a
// bar, one chord a bar. The accompaniment repeats exactly, so one round is made and copied.
engine::AudioClip Track(std::string name, float bpm, const std::vector<Chord>& chords, int rounds,
                        const std::vector<std::pair<int, float>>& melody, float arpGain, Timbre arpTimbre) {
    const float beat = 60.0f / bpm;
    std::vector<float> round = Buffer(beat * 4.0f * static_cast<float>(chords.size()));
    for (std::size_t bar = 0; bar < chords.size(); ++bar) {
        const float barStart = beat * 4.0f * static_cast<float>(bar);
        const Chord& c = chords[bar];
        for (int half = 0; half < 2; ++half)
            AddNote(round, {barStart + beat * 2.0f * half, beat * 1.8f, SoundSynth::NoteHz(c.bass), 0.32f, Timbre::Soft, 1.2f}, true);
        static constexpr std::array<int, 8> pattern{0, 1, 2, 1, 0, 1, 2, 1};
        for (std::size_t e = 0; e < pattern.size(); ++e) {
            const int note = c.tones[static_cast<std::size_t>(pattern[e])] + (e == 2 || e == 6 ? 12 : 0);
            AddNote(round, {barStart + beat * 0.5f * static_cast<float>(e), beat * 0.45f, SoundSynth::NoteHz(note), arpGain, arpTimbre, 4.0f}, true);
        }
    }
    std::vector<float> mix;
    mix.reserve(round.size() * static_cast<std::size_t>(rounds));
    for (int r = 0; r < rounds; ++r) mix.insert(mix.end(), round.begin(), round.end());
    float t = 0;
    for (const auto& [note, beats] : melody) {
        if (note > 0) AddNote(mix, {t, beat * beats * 0.9f, SoundSynth::NoteHz(note), 0.22f, Timbre::Bell, 1.5f}, true);
        t += beat * beats;
    }
    return Finish(std::move(name), mix, 0.55f);
}
}  // namespace

float SoundSynth::NoteHz(int midiNote) { return 440.0f * std::exp2(static_cast<float>(midiNote - 69) / 12.0f); }

engine::AudioClip SoundSynth::MatchChime(std::string name, int rootNote, int upperNote) {
    std::vector<float> mix = Buffer(0.75f);
    AddNote(mix, {0.0f, 0.3f, NoteHz(rootNote), 0.5f, Timbre::Bell, 6.0f}, false);
    AddNote(mix, {0.09f, 0.55f, NoteHz(upperNote), 0.5f, Timbre::Bell, 4.0f}, false);
    return Finish(std::move(name), mix, 0.7f);
}

engine::AudioClip SoundSynth::FailedBonk(std::string name, float hz) {
    std::vector<float> mix = Buffer(0.35f);
    AddNote(mix, {0.0f, 0.26f, hz, 0.6f, Timbre::Soft, 10.0f, 0.6f}, false);
    AddNote(mix, {0.0f, 0.2f, hz * 1.5f, 0.15f, Timbre::Sine, 14.0f, 0.6f}, false);
    return Finish(std::move(name), mix, 0.6f);
}

engine::AudioClip SoundSynth::GameOverArpeggio(std::string name) {
    std::vector<float> mix = Buffer(2.2f);
    static constexpr std::array<int, 5> rising{72, 76, 79, 84, 88};  // C5 E5 G5 C6 E6
    for (std::size_t i = 0; i < rising.size(); ++i)
        AddNote(mix, {0.12f * static_cast<float>(i), 0.3f, NoteHz(rising[i]), 0.4f, Timbre::Bell, 4.0f}, false);
    for (const int note : {60, 67, 72, 76})
        AddNote(mix, {0.65f, 1.3f, NoteHz(note), 0.28f, Timbre::Bell, 1.4f}, false);
    return Finish(std::move(name), mix, 0.7f);
}

engine::AudioClip SoundSynth::ButtonClick(std::string name, float hz) {
    std::vector<float> mix = Buffer(0.08f);
    AddNote(mix, {0.0f, 0.03f, hz, 0.5f, Timbre::Pluck, 40.0f, 0.7f}, false);
    return Finish(std::move(name), mix, 0.5f);
}

engine::AudioClip SoundSynth::MenuTheme(std::string name) {
    // A minor: Am F C G, twice, with a slow melody over it.
    const std::vector<Chord> chords{{45, {57, 60, 64}}, {41, {57, 60, 65}}, {48, {55, 60, 64}}, {43, {55, 59, 62}}};
    const std::vector<std::pair<int, float>> melody{{76, 2}, {72, 2}, {77, 3}, {76, 1}, {74, 2}, {72, 2}, {71, 4},
                                                    {76, 2}, {79, 2}, {77, 2}, {76, 2}, {74, 2}, {72, 1}, {74, 1}, {69, 4}};
    return Track(std::move(name), 76.0f, chords, 2, melody, 0.16f, Timbre::Soft);
}

engine::AudioClip SoundSynth::PlayTheme(std::string name) {
    // C major: C G Am F, twice, with a lighter tune.
    const std::vector<Chord> chords{{48, {60, 64, 67}}, {43, {59, 62, 67}}, {45, {60, 64, 69}}, {41, {60, 65, 69}}};
    const std::vector<std::pair<int, float>> melody{{72, 1}, {76, 1}, {79, 2}, {79, 1}, {77, 1}, {74, 2}, {76, 1}, {72, 1}, {69, 2},
                                                    {0, 1},  {72, 1}, {77, 2}, {72, 1}, {76, 1}, {79, 2}, {84, 1}, {83, 1}, {79, 2},
                                                    {76, 1}, {74, 1}, {72, 2}, {0, 2},  {77, 1}, {76, 1}};
    return Track(std::move(name), 104.0f, chords, 2, melody, 0.14f, Timbre::Pluck);
}

}  // namespace tilvo
