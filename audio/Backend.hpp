#pragma once
// What audio needs of an output back end: effects and tracks loaded from the
// asset pack by entry, effects played on a free channel with left and right
// volumes, and one looping music stream with halt, fade-out, pause and resume.
// The mixer back end is the one the game uses; tests install a recording one.
#include <cstdint>
#include <memory>

#include "audio/audio.hpp"

namespace qar::audio {

class Backend {
public:
    virtual ~Backend() = default;

    // Starts the decoder and opens the output device.
    virtual void open() = 0;
    // The back end's object for a pack entry, or null when it does not load.
    virtual void* load_chunk(int entry) = 0;
    virtual void* load_music(int entry) = 0;
    // Plays once on the first free channel; the channel, or -1 when none.
    virtual int play_chunk(const Chunk& chunk) = 0;
    virtual void set_panning(int channel, std::uint8_t left, std::uint8_t right) = 0;
    // Plays from the beginning, looping forever.
    virtual void play_music(const Music& music) = 0;
    virtual void halt_music() = 0;
    virtual void fade_out_music(int ms) = 0;
    virtual void pause_music() = 0;
    virtual void resume_music() = 0;
};

// The back end on SDL2_mixer, reading the compiled-in pack.
std::unique_ptr<Backend> make_mixer_backend();

// Starts audio over again on another back end: every switch and mark back to
// its start value, no game, no tracks, nothing loaded. init then opens it;
// without this, init opens the mixer back end. The signal listeners are the
// signals' own and stay.
void use_backend(std::unique_ptr<Backend> backend);

// Loads an effect or a track through the back end; kept for the whole run.
const Chunk* load_chunk(int entry);
Music* load_music(int entry);

// Installs the event sound listeners on the game's signals (none without a
// game), the entity event signals and the hub's signals, loading each
// listener's effects just before it is installed.
void install_bindings(Game* game);

}  // namespace qar::audio
