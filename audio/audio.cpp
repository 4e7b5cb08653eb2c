/*
 * Keeps the audio state, picks the level's music track and plays effects through whichever back
 * end is installed. init takes the back end given to use_backend, or the mixer one, then loads the
 * five level tracks and the pulse track and installs the event listeners. Every later call tests
 * for a back end first, so configure, stop_music and plays before init change only the flags. Page
 * events reach the music and effect calls through a name table.
 */
#include "audio/audio.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>

#include "audio/Backend.hpp"
#include "engine/Game.hpp"
#include "engine/Level.hpp"
#include "engine/LocalLevel.hpp"

namespace qar::audio {

bool sound_on = true;
bool music_on = true;
std::vector<Music*> musics;
Music* music_pulse = nullptr;
Game* game = nullptr;
float listener_pos[3] = {0, 0, 0};
bool paused = false;
bool music_stopped = false;

namespace {

// Pack entries of the level tracks; their order is the index that get_music's remainder selects.
constexpr int kTrackEntries[] = {135, 138, 224, 154, 141};
constexpr int kPulseEntry = 204;
constexpr int kPauseEntry = 181;
constexpr int kPublishEntry = 211;
constexpr int kFadeMs = 100;
// Beyond this many units an effect fades; this much further it is silent.
constexpr float kNearDistance = 8;
constexpr float kAttenuationLimit = 6;

// Null until use_backend or init installs one.
std::unique_ptr<Backend> g_backend;
// Everything loaded stays for the whole run: listeners hold pointers into these.
std::deque<Chunk> g_chunks;
std::deque<Music> g_tracks;
const Chunk* g_pause_sound = nullptr;
const Chunk* g_publish_sound = nullptr;

Backend* backend() { return g_backend.get(); }

// An index past the loaded tracks, as before init, gives null.
Music* track(std::uint32_t index) { return index < musics.size() ? musics[index] : nullptr; }

// The sum of the bytes, each read as a signed 8-bit number.
std::uint32_t signed_byte_sum(const void* data, std::size_t n) {
    std::uint32_t s = 0;
    const auto* p = static_cast<const signed char*>(data);
    for (std::size_t i = 0; i < n; ++i) s += static_cast<std::uint32_t>(static_cast<std::int32_t>(p[i]));
    return s;
}

// The instance text of an own level or local edit: it changes with every
// editor save, so the level's track does too. A missing record sums to 0.
std::string instance_text(const Level& level) {
    // A number outside the list gives an empty text, which sums to 0 and so picks track 0.
    const int i = level.number();
    if (level.kind() == Level::Own) {
        const auto& list = LocalLevel::list();
        return i >= 0 && std::size_t(i) < list.size() ? list[i].instance : std::string();
    }
    const auto& list = LocalEdit::list();
    return i >= 0 && std::size_t(i) < list.size() ? list[i].instance : std::string();
}

// Halting first makes even the track already playing start again from its beginning; a null track
// leaves the current music alone.
void restart(Music* m) {
    if (!m || !backend()) return;
    backend()->halt_music();
    backend()->play_music(*m);
}

// Loads on the first call only; use_backend empties the slot, so the effect is loaded again
// through the new back end.
const Chunk* load_once(const Chunk*& slot, int entry) {
    if (!slot) slot = load_chunk(entry);
    return slot;
}

void play_from_ready() {
    // Restarts only music that an earlier stop faded out; a track still playing keeps going.
    if (!music_stopped || !music_on) return;
    music_stopped = false;
    restart(get_music());
}

void play_pause_sound() {
    play(load_once(g_pause_sound, kPauseEntry));
    pause_music();
}

void play_publish_sound() { play(load_once(g_publish_sound, kPublishEntry)); }

struct PageEvent {
    const char* name;
    void (*react)();
};

// ui_event compares names exactly and takes the first match; an unknown name does nothing.
const PageEvent kPageEvents[] = {
    {"enter-ready", play_from_ready},
    {"enter-overworld", stop_music},
    {"enter-gorvale-leaderboard", stop_music},
    {"enter-gorvale-level", stop_music},
    {"pause", play_pause_sound},
    {"unpause", resume_music},
    {"published", play_publish_sound},
    {"published-changes", play_publish_sound},
};

}  // namespace

void use_backend(std::unique_ptr<Backend> b) {
    g_backend = std::move(b);
    sound_on = true;
    music_on = true;
    musics.clear();
    music_pulse = nullptr;
    game = nullptr;
    std::fill(std::begin(listener_pos), std::end(listener_pos), 0.0f);
    paused = false;
    music_stopped = false;
    g_pause_sound = nullptr;
    g_publish_sound = nullptr;
}

const Chunk* load_chunk(int entry) {
    // A deque's emplace_back never moves earlier elements, so pointers handed out stay valid. Each
    // call loads anew, even for an entry loaded before.
    return &g_chunks.emplace_back(Chunk{entry, backend() ? backend()->load_chunk(entry) : nullptr});
}

Music* load_music(int entry) {
    return &g_tracks.emplace_back(Music{entry, backend() ? backend()->load_music(entry) : nullptr});
}

void init(Game* g) {
    // Set before install_bindings runs, because its game listeners call get_music, which reads
    // this game.
    game = g;
    if (!g_backend) g_backend = make_mixer_backend();
    g_backend->open();
    for (int entry : kTrackEntries) musics.push_back(load_music(entry));
    music_pulse = load_music(kPulseEntry);
    install_bindings(g);
}

Music* get_music() {
    if (!game) return nullptr;
    const Level level = game->get_level();
    // Only built-in levels keep their number. Level 7 gives 7 % 5 = track 2 and level 101 the
    // pulse track. Numbers above 199 give no music, and numbers below 1 fall through to the hash.
    const int n = level.kind() == Level::BuiltIn ? level.number() : 0;
    if (n > 199) return nullptr;
    if (n == 101) return music_pulse;
    if (n >= 1) return track(std::uint32_t(n % 5));
    std::uint32_t s;
    if (level.kind() == Level::Own || level.kind() == Level::Edit) {
        const std::string text = instance_text(level);
        s = signed_byte_sum(text.data(), std::min<std::size_t>(text.size(), 16));
    } else {
        unsigned char bytes[8];
        const std::uint64_t v = level.value();
        // The value's bytes are taken lowest first, whatever the machine's byte order.
        for (int i = 0; i < 8; ++i) bytes[i] = static_cast<unsigned char>(v >> (8 * i));
        s = signed_byte_sum(bytes, 8);
    }
    return track(s % 5);
}

void start_music() {
    if (!music_on) return;
    music_stopped = false;
    restart(get_music());
}

void stop_music() {
    // Marked even when music is off or no back end exists, so a later "enter-ready" restarts the
    // track.
    music_stopped = true;
    if (backend()) backend()->fade_out_music(kFadeMs);
}

void pause_music() {
    paused = true;
    if (backend()) backend()->pause_music();
}

void resume_music() {
    // With music off nothing changes, and paused stays as it was.
    if (!music_on) return;
    music_stopped = false;
    paused = false;
    if (backend()) backend()->resume_music();
}

void configure(bool sound, bool music) {
    sound_on = sound;
    // Effects take the new switch at once; music acts only when its switch changes.
    if (music == music_on) return;
    music_on = music;
    if (!music) {
        if (backend()) backend()->halt_music();
        return;
    }
    music_stopped = false;
    Music* m = get_music();
    if (!m) return;
    restart(m);
    // Pauses the fresh track again, so switching music on during a pause does not end the pause.
    if (paused && backend()) backend()->pause_music();
}

void play(const Chunk* chunk) {
    if (!sound_on || !chunk || !backend()) return;
    const int channel = backend()->play_chunk(*chunk);
    if (channel >= 0) backend()->set_panning(channel, 128, 128);
}

void play(const Chunk* chunk, Coord position) {
    if (!sound_on || !chunk || !backend()) return;
    // Fine units divided by subdiv give cells; the source is lifted half a cell in z.
    const float p[3] = {float(position.x) / EngineConfig::subdiv, float(position.y) / EngineConfig::subdiv, 0.5f};
    const float* l = listener_pos;
    const float dx = p[0] - l[0];
    const float dy = p[1] - l[1];
    const float dz = p[2] - l[2];
    const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
    // Example: the source 10 cells to +x at the listener's height gives d = 10 and att = 2. Then v
    // = 255 - 85 = 170 and h = 1 - 0.5/11 ≈ 0.955, so left is 162 and right is 7. Beyond 14 cells
    // it is muted.
    const float att = std::max(0.0f, d - kNearDistance);
    if (att >= kAttenuationLimit) {
        std::printf("lp=%f,%f,%f\n", l[0], l[1], l[2]);
        std::printf("pos=%f,%f,%f\n", p[0], p[1], p[2]);
        std::printf("att (%.2f) > limit (%.2f); muted.\n", att, kAttenuationLimit);
        return;
    }
    const float v = 255 - 42.5f * att;
    // The share of the left channel grows as the source lies further to +x.
    const float h = dx > 0 ? 1 - 0.5f / (dx + 1) : dx < 0 ? 0.5f / (1 - dx) : 0.5f;
    const int channel = backend()->play_chunk(*chunk);
    if (channel < 0) return;
    backend()->set_panning(channel, static_cast<std::uint8_t>(h * v), static_cast<std::uint8_t>((1 - h) * v));
}

void ui_event(const char* name) {
    if (!name) return;
    for (const PageEvent& e : kPageEvents) {
        if (std::strcmp(e.name, name) == 0) {
            e.react();
            return;
        }
    }
}

// Reads exactly three floats from pos.
void set_listener_pos(const float* pos) { std::copy(pos, pos + 3, listener_pos); }

void process(float) {}

void exit() {}

void track_entity(Entity*) {}

void untrack_all() {}

}  // namespace qar::audio
