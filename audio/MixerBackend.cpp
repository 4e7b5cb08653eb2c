// The output back end on SDL2_mixer. No result is tested: a device that does
// not open or an entry that does not load leaves a null object, and the mixer
// skips it when it is played.
#include <SDL.h>
#include <SDL_mixer.h>

#include "audio/Backend.hpp"
#include "shell/Packfile.hpp"
#include "shell/system.hpp"

namespace qar::audio {

namespace {

SDL_RWops* open_entry(int entry) {
    unsigned size = 0;
    const void* data = system::get_packfile().read(entry, size);
    return SDL_RWFromConstMem(data, static_cast<int>(size));
}

class MixerBackend final : public Backend {
public:
    void open() override {
        Mix_Init(MIX_INIT_OGG);
        Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024);
    }
    void* load_chunk(int entry) override { return Mix_LoadWAV_RW(open_entry(entry), 1); }
    void* load_music(int entry) override { return Mix_LoadMUS_RW(open_entry(entry), 1); }
    int play_chunk(const Chunk& chunk) override {
        return Mix_PlayChannelTimed(-1, static_cast<Mix_Chunk*>(chunk.handle), 0, -1);
    }
    void set_panning(int channel, std::uint8_t left, std::uint8_t right) override {
        Mix_SetPanning(channel, left, right);
    }
    void play_music(const Music& music) override { Mix_PlayMusic(static_cast<Mix_Music*>(music.handle), -1); }
    void halt_music() override { Mix_HaltMusic(); }
    void fade_out_music(int ms) override { Mix_FadeOutMusic(ms); }
    void pause_music() override { Mix_PauseMusic(); }
    void resume_music() override { Mix_ResumeMusic(); }
};

}  // namespace

std::unique_ptr<Backend> make_mixer_backend() { return std::make_unique<MixerBackend>(); }

}  // namespace qar::audio
