// Sound entries 124-239: the effects and music tracks the audio listeners and
// page events play, synthesised here and encoded to Ogg Vorbis (mono,
// 22050 Hz). Music tracks are whole bars whose note tails wrap to the start,
// so they loop without a seam. Entries no listener plays stay empty.
#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <stdexcept>
#include <vector>

#include "tools/packbuild/Image.hpp"
#include "tools/packbuild/Pack.hpp"

namespace packbuild {

namespace {

// All synthesis and encoding use this one sample rate, so a time in seconds maps to samples by
// multiplying by it: 0.5 s is 11025 samples.
constexpr int kRate = 22050;
constexpr float kTwoPi = 2 * std::numbers::pi_v<float>;

// ---- Ogg Vorbis ---------------------------------------------------------------------

Bytes encode_ogg(const std::vector<float>& samples, int serial) {
    // Builds one mono Ogg Vorbis stream from `samples`, with `serial` as the stream serial number.
    // Every init call below is matched by a clear call at the end, in reverse order.
    vorbis_info vi;
    vorbis_info_init(&vi);
    // One channel, kRate, VBR quality 0.1 on libvorbisenc's -0.1 to 1 scale.
    if (vorbis_encode_init_vbr(&vi, 1, kRate, 0.1f) != 0) throw std::runtime_error("libvorbisenc refuses the settings");
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_comment_add_tag(&vc, "ENCODER", "qar_packbuild");
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, serial);  // a fixed serial keeps the pack reproducible

    Bytes out;
    ogg_page og;
    auto put_page = [&]() {
        out.insert(out.end(), og.header, og.header + og.header_len);
        out.insert(out.end(), og.body, og.body + og.body_len);
    };
    ogg_packet header, comments, code;
    // The three Vorbis header packets (identification, comments, codebooks) are flushed onto their
    // own pages before any audio packet, as Ogg Vorbis requires.
    vorbis_analysis_headerout(&vd, &vc, &header, &comments, &code);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comments);
    ogg_stream_packetin(&os, &code);
    while (ogg_stream_flush(&os, &og) != 0) put_page();

    constexpr int kChunk = 1024;
    // Feeds the samples in chunks of up to 1024. For 2500 samples the chunks are 1024, 1024 and
    // 452, then one pass with n = 0 that ends the stream and leaves the loop.
    for (std::size_t at = 0;; at += kChunk) {
        // `at` is clamped to the size before subtracting, so the pass past the end gives 0 rather
        // than wrapping round the unsigned value.
        const int n = static_cast<int>(std::min<std::size_t>(kChunk, samples.size() - std::min(at, samples.size())));
        if (n > 0) {
            float** buf = vorbis_analysis_buffer(&vd, n);
            for (int i = 0; i < n; ++i) buf[0][i] = samples[at + i];
        }
        vorbis_analysis_wrote(&vd, n);  // 0 marks the end of the stream
        // Drains every block the analysis has ready, passes each through bitrate management, and
        // writes out pages only as they fill. Short effects can therefore end up on the final
        // flush alone.
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet op;
            while (vorbis_bitrate_flushpacket(&vd, &op)) {
                ogg_stream_packetin(&os, &op);
                while (ogg_stream_pageout(&os, &og) != 0) put_page();
            }
        }
        if (n == 0) break;
    }
    while (ogg_stream_flush(&os, &og) != 0) put_page();
    // Clears in the reverse order of the inits above.
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return out;
}

// ---- synthesis -------------------------------------------------------------------------

enum class Wave { Sine, Square, Saw, Triangle, Noise };

// One sounding voice: a pitch glide from f0 to f1 over its length, an
// attack, an exponential decay and optional vibrato.
struct Voice {
    Wave wave;
    float f0, f1;
    float start, length;  // seconds
    float gain = 0.5f;
    float attack = 0.005f;
    float decay = 6;  // per second
    float vibrato_hz = 0, vibrato_depth = 0;
};

// Returns one sample in [-1, 1] for a phase counted in cycles. Only its fractional part matters,
// so the caller's phase may grow without bound.
float oscillator(Wave w, float phase, std::uint32_t& noise) {
    const float p = phase - std::floor(phase);
    switch (w) {
        case Wave::Sine: return std::sin(kTwoPi * p);
        // Square and saw are scaled to 0.6 and 0.7, which keeps their harsher spectra from
        // sounding louder than sine or triangle at the same gain.
        case Wave::Square: return p < 0.5f ? 0.6f : -0.6f;
        case Wave::Saw: return 0.7f * (2 * p - 1);
        // The triangle runs from -1 at p = 0 up to 1 at p = 0.5 and back to -1.
        case Wave::Triangle: return p < 0.5f ? 4 * p - 1 : 3 - 4 * p;
        case Wave::Noise:
            // Noise ignores the phase. It steps a linear congruential generator held in the
            // caller's state, so a voice's seed fixes its whole noise sequence.
            noise = noise * 1664525u + 1013904223u;
            // The top 24 bits lie in 0..16777215. Dividing by 2^23 maps them to [0, 2), and
            // subtracting 1 gives [-1, 1).
            return (noise >> 8) / 8388608.0f - 1;
    }
    return 0;
}

// Adds the voice into `out`; with `wrap` the tail continues at the start.
void render(std::vector<float>& out, const Voice& v, bool wrap, std::uint32_t seed) {
    // `first` and `count` are the voice's start and length in samples. A voice at 0.06 s lasting
    // 0.3 s covers samples 1323 to 7937.
    const int first = static_cast<int>(v.start * kRate), count = static_cast<int>(v.length * kRate);
    std::uint32_t noise = seed;
    float phase = 0;
    for (int i = 0; i < count; ++i) {
        const float t = float(i) / kRate, k = float(i) / std::max(1, count);
        // Exponential glide from f0 toward f1 as k goes from 0 to 1. For 400 to 80 Hz, halfway
        // gives 400 * sqrt(0.2), about 179 Hz. f0 must be nonzero, which is why noise voices pass
        // 1, 1.
        const float f = v.f0 * std::pow(v.f1 / v.f0, k) * (1 + v.vibrato_depth * std::sin(kTwoPi * v.vibrato_hz * t));
        // The phase accumulates cycles per sample, so the pitch stays continuous through glides
        // and vibrato.
        phase += f / kRate;
        // Linear attack times exponential decay, times a ramp over the last 64 samples. The ramp
        // ends the voice near zero instead of with a click.
        const float env = std::min(1.0f, t / v.attack) * std::exp(-v.decay * t) * std::min(1.0f, (count - i) / 64.0f);
        std::size_t at = static_cast<std::size_t>(first + i);
        // Without wrap, samples past the buffer are dropped. With wrap they land at the start,
        // which is what makes looped tracks seamless.
        if (at >= out.size()) {
            if (!wrap) break;
            at %= out.size();
        }
        out[at] += v.gain * env * oscillator(v.wave, phase, noise);
    }
}

// Keeps the peak at `peak` so that every sound has a similar loudness.
void normalize(std::vector<float>& s, float peak) {
    // Scales the buffer so that its largest magnitude becomes `peak`. A silent buffer is left as
    // it is.
    float m = 0;
    for (float x : s) m = std::max(m, std::fabs(x));
    if (m > 0)
        for (float& x : s) x *= peak / m;
}

// The buffer ends where the latest voice ends, plus one sample.
Bytes effect(int index, const std::vector<Voice>& voices) {
    float end = 0;
    for (const Voice& v : voices) end = std::max(end, v.start + v.length);
    std::vector<float> s(static_cast<std::size_t>(end * kRate) + 1, 0);
    // Each voice gets the next seed after the effect's index. Two noise voices in one effect
    // therefore differ, yet every build yields the same bytes.
    std::uint32_t seed = static_cast<std::uint32_t>(index);
    for (const Voice& v : voices) render(s, v, false, seed++);
    normalize(s, 0.6f);  // headroom: the encoder overshoots on noise
    return encode_ogg(s, index);
}

// MIDI note number to hertz: note 69 gives 440 Hz, and note 60 gives about 261.6 Hz.
float midi(float note) { return 440.0f * std::pow(2.0f, (note - 69) / 12); }

// ---- effects ---------------------------------------------------------------------------

Voice tone(Wave w, float f0, float f1, float start, float length, float decay = 6, float gain = 0.5f) {
    // Fixed 5 ms attack and no vibrato. Callers set vibrato on the returned Voice, as `wobble`
    // does.
    return Voice{w, f0, f1, start, length, gain, 0.005f, decay};
}
// Notes one after another, each `step` seconds apart.
std::vector<Voice> arpeggio(Wave w, std::vector<float> notes, float step, float length, float decay = 8) {
    // Note i starts at step * i. A step of 0 sounds all the notes together as a chord, as entry
    // 201 does.
    std::vector<Voice> v;
    for (std::size_t i = 0; i < notes.size(); ++i)
        v.push_back(tone(w, midi(notes[i]), midi(notes[i]), step * i, length, decay));
    return v;
}
// Concatenates voice lists so effects can layer an arpeggio with other voices.
std::vector<Voice> operator+(std::vector<Voice> a, const std::vector<Voice>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct Effect {
    int index;
    std::vector<Voice> voices;
};

std::vector<Effect> effects() {
    using W = Wave;
    // A 300 Hz triangle whose pitch swings by 20 % either way, nine times a second.
    Voice wobble = tone(W::Triangle, 300, 300, 0, 0.5f, 3);
    wobble.vibrato_hz = 9;
    wobble.vibrato_depth = 0.2f;
    return {
        {128, arpeggio(W::Triangle, {60, 64, 67, 72, 76}, 0.06f, 0.3f) + std::vector<Voice>{tone(W::Noise, 1, 1, 0, 0.4f, 5, 0.15f)}},
        {134, {tone(W::Square, 140, 70, 0, 0.15f, 20), tone(W::Noise, 1, 1, 0, 0.05f, 60, 0.3f)}},
        {136, arpeggio(W::Square, {72, 67}, 0.08f, 0.12f, 20)},
        {145, {tone(W::Saw, 400, 80, 0, 0.45f, 6), tone(W::Noise, 1, 1, 0, 0.3f, 10, 0.3f)}},
        {150, {tone(W::Square, 90, 60, 0, 0.3f, 10), tone(W::Noise, 1, 1, 0, 0.08f, 40, 0.4f)}},
        {153, arpeggio(W::Sine, {79, 74, 67}, 0.1f, 0.5f, 5)},
        {164, {tone(W::Noise, 1, 1, 0, 0.7f, 3, 0.3f), tone(W::Saw, 80, 220, 0, 0.7f, 2, 0.3f)}},
        {190, arpeggio(W::Sine, {67, 74, 79}, 0.1f, 0.5f, 5)},
        {169, {tone(W::Sine, 1800, 2400, 0, 0.4f, 6), tone(W::Sine, 2700, 3600, 0.03f, 0.35f, 7, 0.3f)}},
        {172, {tone(W::Noise, 1, 1, 0, 0.18f, 18, 0.6f), tone(W::Square, 600, 150, 0, 0.12f, 20)}},
        {181, arpeggio(W::Sine, {76, 69}, 0.12f, 0.3f, 8)},
        {183, std::vector<Voice>{tone(W::Noise, 1, 1, 0, 0.03f, 80, 0.5f)} + arpeggio(W::Sine, {84, 88}, 0.07f, 0.3f, 8)},
        {186, {tone(W::Saw, 300, 60, 0, 0.4f, 5), tone(W::Noise, 1, 1, 0, 0.2f, 12, 0.3f)}},
        {189, arpeggio(W::Sine, {84, 88, 91, 96}, 0.05f, 0.35f, 7)},
        {196, {tone(W::Noise, 1, 1, 0, 0.25f, 10, 0.2f), tone(W::Triangle, 200, 400, 0, 0.25f, 8)}},
        {197, arpeggio(W::Square, {79, 86}, 0.05f, 0.12f, 18)},
        {198, {wobble}},
        {201, arpeggio(W::Triangle, {72, 76, 79}, 0.0f, 0.8f, 3) + arpeggio(W::Sine, {84}, 0.0f, 0.8f, 3)},
        {203, {tone(W::Square, 120, 100, 0, 0.06f, 40), tone(W::Noise, 1, 1, 0, 0.03f, 80, 0.3f)}},
        {206, {tone(W::Sine, 160, 60, 0, 0.25f, 12), tone(W::Noise, 1, 1, 0, 0.05f, 50, 0.2f)}},
        {207, {tone(W::Saw, 1200, 300, 0, 0.2f, 10), tone(W::Square, 2400, 600, 0, 0.1f, 20, 0.2f)}},
        {211, arpeggio(W::Square, {67, 72, 76, 79}, 0.09f, 0.25f, 6) + arpeggio(W::Triangle, {84}, 0.36f, 0.6f, 4)},
        {215, {tone(W::Noise, 1, 1, 0, 1.0f, 3.5f, 0.8f), tone(W::Sine, 90, 35, 0, 0.8f, 4, 0.6f)}},
        {217, {tone(W::Triangle, 150, 600, 0, 0.3f, 5)}},
        {221, {tone(W::Sine, 2200, 1900, 0, 0.25f, 14), tone(W::Sine, 3300, 2900, 0, 0.2f, 16, 0.25f)}},
        {223, {tone(W::Noise, 1, 1, 0, 0.7f, 5, 0.7f), tone(W::Sine, 120, 50, 0, 0.5f, 6, 0.5f)}},
        {225, arpeggio(W::Square, {88, 93}, 0.06f, 0.3f, 10)},
        {227, {tone(W::Sine, 300, 1500, 0, 0.5f, 3), tone(W::Sine, 450, 2200, 0.05f, 0.45f, 3, 0.3f)}},
        {228, {tone(W::Saw, 100, 130, 0, 0.35f, 5, 0.4f), tone(W::Noise, 1, 1, 0, 0.35f, 6, 0.2f)}},
        {238, arpeggio(W::Square, {86, 79}, 0.05f, 0.12f, 18)},
    };
}

// ---- music -------------------------------------------------------------------------------

struct Track {
    int index;
    float bpm;
    int root;                 // MIDI note of the key
    bool minor;
    // Degrees are 0-based within the scale; degree 7 is the root an octave up.
    std::vector<int> chords;  // scale degrees, one chord per bar
    Wave lead;
    std::uint32_t seed;
};

// Four bars: a bass line on the chord roots, an arpeggio over the chord,
// and a light beat; every tail wraps round, so the end runs into the start.
std::vector<float> compose(const Track& t) {
    // Seconds per beat. At 112 bpm that is about 0.536 s, so four bars of four beats last about
    // 8.57 s, or 189000 samples.
    const float beat = 60 / t.bpm;
    const int bars = static_cast<int>(t.chords.size());
    std::vector<float> s(static_cast<std::size_t>(bars * 4 * beat * kRate), 0);
    const int major[7] = {0, 2, 4, 5, 7, 9, 11}, minor[7] = {0, 2, 3, 5, 7, 8, 10};
    const int* scale = t.minor ? minor : major;
    // Maps a scale degree to a MIDI note. With a minor key on root 57, degree 9 is scale step 2
    // (+3) plus one octave (+12), giving 72.
    auto degree = [&](int d) { return t.root + scale[((d % 7) + 7) % 7] + 12 * (d / 7); };
    std::uint32_t seed = t.seed;
    for (int bar = 0; bar < bars; ++bar) {
        const int c = t.chords[static_cast<std::size_t>(bar)];
        const float at = bar * 4 * beat;
        for (int b = 0; b < 4; ++b) {
            // The bass is the chord root two octaves down, held for 90 % of each beat.
            render(s, tone(Wave::Triangle, midi(degree(c) - 24), midi(degree(c) - 24), at + b * beat, beat * 0.9f, 3, 0.5f), true, seed++);
            render(s, tone(Wave::Sine, 110, 45, at + b * beat, 0.2f, 14, 0.5f), true, seed++);  // kick
            // The hat falls on each off-beat, half a beat after the kick.
            render(s, tone(Wave::Noise, 1, 1, at + (b + 0.5f) * beat, 0.05f, 60, 0.12f), true, seed++);  // hat
        }
        const int pattern[8] = {0, 2, 4, 7, 4, 2, 4, 7};
        for (int step = 0; step < 8; ++step) {
            // Eight eighth notes per bar walk the chord pattern. The low bit of hash3 shifts each
            // step's pattern index by 0 or 1, so bars on the same chord vary while staying
            // reproducible from the track's seed.
            const int note = degree(c + pattern[(step + static_cast<int>(hash3(bar, step, t.seed) % 2)) % 8]);
            render(s, tone(t.lead, midi(note), midi(note), at + step * beat / 2, beat * 0.6f, 5, 0.22f), true, seed++);
        }
    }
    normalize(s, 0.6f);
    return s;
}

// The pulse track: one steady low pulse with sparse high pings.
std::vector<float> pulse() {
    // 16 beats of 0.5 s make an 8 s loop, 176400 samples.
    const float beat = 0.5f;
    std::vector<float> s(static_cast<std::size_t>(16 * beat * kRate), 0);
    std::uint32_t seed = 204;
    for (int b = 0; b < 16; ++b) {
        render(s, tone(Wave::Sine, 55, 50, b * beat, 0.45f, 5, 0.7f), true, seed++);
        // Pings fall on beats 2, 7 and 12, so the pattern does not line up with a four-beat bar.
        if (b % 5 == 2) render(s, tone(Wave::Sine, midi(88), midi(88), b * beat, 1.2f, 3, 0.15f), true, seed++);
    }
    normalize(s, 0.6f);
    return s;
}

}  // namespace

// Sources is unused because every sound is synthesised, not read from assets.
void build_sounds(Pack& pack, const Sources&) {
    for (const Effect& e : effects()) pack.put(e.index, effect(e.index, e.voices));
    const Track tracks[] = {
        {135, 112, 57, true, {0, 5, 3, 4}, Wave::Square, 135},
        {138, 96, 60, false, {0, 4, 5, 3}, Wave::Triangle, 138},
        {224, 124, 55, true, {0, 3, 4, 0}, Wave::Saw, 224},
        {154, 88, 62, true, {0, 6, 5, 4}, Wave::Sine, 154},
        {141, 104, 53, false, {0, 5, 1, 4}, Wave::Square, 141},
    };
    // Each track's index serves as its Ogg serial, and also as its seed in the table above.
    for (const Track& t : tracks) pack.put(t.index, encode_ogg(compose(t), t.index));
    pack.put(204, encode_ogg(pulse(), 204));
}

}  // namespace packbuild
