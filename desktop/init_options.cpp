// The shell's own option, "Sound", and the reading of "Preferences" at
// start-up; kept apart from the option classes because it drives audio.
#include "audio/audio.hpp"
#include "shell/Options.hpp"

namespace qar {

AudioOption::AudioOption() : SimpleString("Sound", {"FX+Music", "FX", "Silence"}, "FX+Music", &wtf) {}

void AudioOption::set(std::string value) {
    const bool effects = value != "Silence";
    const bool music = value != "FX" && value != "Silence";
    ConfigOption::set(std::move(value));
    audio::configure(effects, music);
}

void init_options() {
    static AudioOption sound;
    add_option(&sound);
    load_preferences();
    const std::string stored = config["Sound"];
    if (!stored.empty()) {
        static AudioOption apply;  // unregistered: it only stores, saves and configures
        apply.set(stored);
    }
}

}  // namespace qar
