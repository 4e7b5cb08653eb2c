#pragma once
// The renderer's user options: "Resolution" (the compositor's buffer
// scales) and the switches "Backgrounds", "Glow Effects" and "Internet".
// Their values live in the preferences under the option's title.
#include <string>
#include <vector>

#include "shell/Options.hpp"

namespace qar {

// The resolution choice in effect: "High", "Low" or "Blurry Mess".
extern std::string g_resolution_option;
extern bool g_enable_backgrounds;  // draw the terrain around sealed levels
extern bool g_enable_glow;         // run the compositor's glow passes

class BgfxResolutionOption final : public SimpleString {
public:
    BgfxResolutionOption();
    // Stores and saves the value, takes it into effect and reconfigures the
    // compositor. A value that is not a choice is kept but changes no scale.
    void set(std::string value) override;
    // The choice in effect when none is stored; takes it into effect then.
    void set_default(std::string value);
};

// A configuration option whose key is its title, with no choices of its own.
class SimpleOption : public ConfigOption {
public:
    explicit SimpleOption(std::string title) : ConfigOption(std::move(title), {}) {}

protected:
    ~SimpleOption() = default;
};

// An on/off option bound to a program-wide switch: "Enabled" or "Disabled".
class SimpleBool final : public SimpleOption {
public:
    SimpleBool(std::string title, bool* bound) : SimpleOption(std::move(title)), bound_(bound) {}

    const std::vector<std::string>* get_choices() const override;
    // The switch is on exactly for "Enabled"; the text is stored and saved.
    void set(std::string value) override;
    // The stored text when one is stored, else the switch's own value.
    std::string get() const override;
    void loaded() override;

private:
    bool* bound_;
};

// Registers "Resolution" (before the renderer starts), which loads the stored choice.
void init_bgfx_options_pre_init();
// Once the renderer runs: on a software renderer the resolution is "Low"
// unless the player stored a choice; else "High".
void default_resolution_for_renderer(bool software);
// Switches backgrounds and glow on, then registers "Backgrounds", "Glow
// Effects" and "Internet", which load their stored values.
void init_bgfx_options_post_init();
// Applies g_resolution_option to the compositor's scales.
void configure_compositor();

}  // namespace qar
