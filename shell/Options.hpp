#pragma once
// User options, registered by name in one ordered list, and the preferences
// map kept in the user folder's "Preferences" file ("key=value" lines).
#include <map>
#include <string>
#include <vector>

namespace qar {

class Option {
public:
    virtual std::string get_title() const = 0;
    virtual std::string get_description() const = 0;
    virtual const std::vector<std::string>* get_choices() const = 0;
    virtual void set(std::string value) = 0;
    virtual std::string get() const = 0;
    virtual void loaded() {}

protected:
    ~Option() = default;  // options live for the whole run
};

// An option whose value is stored under its key (also its title).
class ConfigOption : public Option {
public:
    ConfigOption(std::string key, std::vector<std::string> choices)
        : key_(std::move(key)), choices_(std::move(choices)) {}

    std::string get_title() const override { return key_; }
    std::string get_description() const override { return {}; }
    const std::vector<std::string>* get_choices() const override { return &choices_; }
    // Stores the value and rewrites "Preferences". A value holding a line end
    // would inject further keys into the file; it is refused.
    void set(std::string value) override;
    std::string get() const override;

protected:
    ~ConfigOption() = default;
    std::string key_;
    std::vector<std::string> choices_;
};

// A ConfigOption that reads as its default unless the stored value is one of
// its choices, and hands its value to a bound string once registered.
class SimpleString : public ConfigOption {
public:
    SimpleString(std::string key, std::vector<std::string> choices, std::string default_value,
                 std::string* bound)
        : ConfigOption(std::move(key), std::move(choices)), default_(std::move(default_value)), bound_(bound) {}

    std::string get() const override;
    void loaded() override;

protected:
    ~SimpleString() = default;
    std::string default_;
    std::string* bound_;
};

// "Sound": "FX+Music", "FX" or "Silence"; setting it configures audio.
// Defined with the start-up code, which links audio.
class AudioOption final : public SimpleString {
public:
    AudioOption();
    void set(std::string value) override;
};

extern std::vector<Option*> options;
extern std::map<std::string, std::string> config;
extern std::string wtf;

void add_option(Option* o);
int count_options();
Option* get_option(int i);

// Rewrites "Preferences" in key order; a failure keeps the old file and is
// told to the player.
void save();
std::string get_config(const std::string& key);

// Merges the "Preferences" file into `config`; a missing file reads as empty.
void load_preferences();

// Registers "Sound", reads "Preferences" and applies a stored "Sound" value.
// Defined with the start-up code, which links audio.
void init_options();

}  // namespace qar
