/*
 * Holds the registered options and the key-value config map, and writes the map to the Preferences
 * file. ConfigOption stores its value under its key and saves the whole map on each set.
 * add_option calls loaded immediately, so a bound SimpleString sees only preferences merged before
 * registration.
 */
#include "shell/Options.hpp"

#include <cstdio>
#include <sstream>

#include "shell/files.hpp"
#include "shell/log.hpp"
#include "shell/system.hpp"

namespace qar {

std::vector<Option*> options;
std::map<std::string, std::string> config;
std::string wtf;

namespace {
std::filesystem::path preferences_path() { return system::get_user_dir() / "Preferences"; }
}  // namespace

void ConfigOption::set(std::string value) {
    if (value.find('\n') != std::string::npos) {
        log << "[ERROR] Refused option value with a line end for " << key_ << "\n";
        return;
    }
    config[key_] = std::move(value);
    save();
}

// operator[] inserts an empty value for an unknown key, so the next save writes "key=".
std::string ConfigOption::get() const { return config[key_]; }

std::string SimpleString::get() const {
    const std::string value = ConfigOption::get();
    if (!value.empty())
        for (const std::string& choice : choices_)
            if (value == choice) return value;
    return default_;
}

void SimpleString::loaded() {
    if (bound_) *bound_ = get();
}

void add_option(Option* o) {
    const std::string title = o->get_title();
    std::printf("Add option: %s\n", title.c_str());
    options.push_back(o);
    o->loaded();
    std::printf("Added option: %s\n", title.c_str());
}

int count_options() { return int(options.size()); }

Option* get_option(int i) { return options.at(std::size_t(i)); }

void save() {
    std::string text;
    for (const auto& [key, value] : config) text += key + "=" + value + "\n";
    write_players_file(preferences_path(), text, settings_lost);
}

std::string get_config(const std::string& key) { return config[key]; }

void load_preferences() {
    std::istringstream in(read_user_text(preferences_path()));
    std::string line;
    while (std::getline(in, line)) {
        const auto eq = line.find('=');
        // Splits at the first '=', so values may contain '='; lines without one are skipped and a
        // repeated key keeps its last value.
        if (eq != std::string::npos) config[line.substr(0, eq)] = line.substr(eq + 1);
    }
}

}  // namespace qar
