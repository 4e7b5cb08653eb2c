// The mixer back end on SDL's dummy audio driver: the device opens, the
// pack's Ogg Vorbis effects and tracks decode from memory and play.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_mixer.h>

#include <stdlib.h>

#include <vector>

#include "audio/Backend.hpp"
#include "audio/audio.hpp"

namespace qar::test {
namespace {

TEST(Mixer, PlaysThePacksEffectsAndTracks) {
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);  // no test needs a sound card
    auto backend = audio::make_mixer_backend();
    backend->open();
    int frequency = 0, channels = 0;
    Uint16 format = 0;
    ASSERT_EQ(Mix_QuerySpec(&frequency, &format, &channels), 1) << Mix_GetError();
    EXPECT_EQ(frequency, 44100);
    EXPECT_EQ(channels, 2);

    // The game never frees what it loads; the test does, for the leak check.
    std::vector<Mix_Chunk*> chunks;
    std::vector<Mix_Music*> tracks;
    for (int entry : {172, 181, 211, 227}) {
        SCOPED_TRACE(entry);
        const audio::Chunk chunk{entry, backend->load_chunk(entry)};
        ASSERT_NE(chunk.handle, nullptr) << Mix_GetError();
        EXPECT_GT(static_cast<Mix_Chunk*>(chunk.handle)->alen, 0u);
        const int channel = backend->play_chunk(chunk);
        ASSERT_GE(channel, 0) << Mix_GetError();
        EXPECT_EQ(Mix_Playing(channel), 1);
        backend->set_panning(channel, 191, 63);
        chunks.push_back(static_cast<Mix_Chunk*>(chunk.handle));
    }
    for (int entry : {135, 138, 224, 154, 141, 204}) {
        SCOPED_TRACE(entry);
        const audio::Music music{entry, backend->load_music(entry)};
        ASSERT_NE(music.handle, nullptr) << Mix_GetError();
        backend->halt_music();
        backend->play_music(music);
        EXPECT_EQ(Mix_PlayingMusic(), 1);
        tracks.push_back(static_cast<Mix_Music*>(music.handle));
    }
    backend->pause_music();
    EXPECT_EQ(Mix_PausedMusic(), 1);
    backend->resume_music();
    EXPECT_EQ(Mix_PausedMusic(), 0);
    backend->halt_music();
    Mix_HaltChannel(-1);
    for (Mix_Chunk* c : chunks) Mix_FreeChunk(c);
    for (Mix_Music* m : tracks) Mix_FreeMusic(m);
    Mix_CloseAudio();
    Mix_Quit();
}

}  // namespace
}  // namespace qar::test
