#include "audio/audio.hpp"

namespace qar::audio {

namespace {
bool g_effects = true;
bool g_music = true;
}  // namespace

void init(Game*) {}

void configure(bool effects, bool music) {
    g_effects = effects;
    g_music = music;
}

void process(float) {}

void exit() {}

}  // namespace qar::audio
