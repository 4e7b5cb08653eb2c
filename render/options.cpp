#include "render/options.hpp"

#include <iostream>

#include "render/Compositor.hpp"
#include "service/HTTP.hpp"

namespace qar {

std::string g_resolution_option;
bool g_enable_backgrounds = true;
bool g_enable_glow = true;

namespace {

// Compositor scales per resolution choice: composition and shadow buffers,
// then glow and blur buffers.
struct ResolutionChoice {
    const char* name;
    gfx::BackbufferRatio::Enum comp;
    gfx::BackbufferRatio::Enum fx;
};
constexpr ResolutionChoice resolution_choices[] = {
    {"High", gfx::BackbufferRatio::Equal, gfx::BackbufferRatio::Half},
    {"Low", gfx::BackbufferRatio::Half, gfx::BackbufferRatio::Quarter},
    {"Blurry Mess", gfx::BackbufferRatio::Quarter, gfx::BackbufferRatio::Eighth},
};

// Options are made once and registered for the whole run; a view built
// again (tests) loads their stored values again instead of listing them twice.
template <class T, class... Args>
void register_once(T*& slot, Args&&... args) {
    if (slot) {
        slot->loaded();
        return;
    }
    slot = new T(std::forward<Args>(args)...);
    add_option(slot);
}

BgfxResolutionOption* resolution_option = nullptr;

}  // namespace

BgfxResolutionOption::BgfxResolutionOption()
    : SimpleString("Resolution", {"High", "Low", "Blurry Mess"}, "High", &g_resolution_option) {}

void BgfxResolutionOption::set(std::string value) {
    // A value the preferences file refuses (a line end) changes nothing.
    if (value.find('\n') != std::string::npos) return ConfigOption::set(value);
    ConfigOption::set(value);
    g_resolution_option = value;
    configure_compositor();
}

const std::vector<std::string>* SimpleBool::get_choices() const {
    static const std::vector<std::string> choices{"Enabled", "Disabled"};
    return &choices;
}

void BgfxResolutionOption::set_default(std::string value) {
    default_ = std::move(value);
    loaded();
}

void SimpleBool::set(std::string value) {
    if (value.find('\n') != std::string::npos) return ConfigOption::set(value);
    *bound_ = value == "Enabled";
    ConfigOption::set(std::move(value));
}

std::string SimpleBool::get() const {
    const auto it = config.find(key_);
    if (it != config.end()) return it->second;
    return *bound_ ? "Enabled" : "Disabled";
}

void SimpleBool::loaded() { *bound_ = get() == "Enabled"; }

void configure_compositor() {
    std::cout << "config comp " << g_resolution_option << "\n";
    for (const ResolutionChoice& choice : resolution_choices) {
        if (g_resolution_option != choice.name) continue;
        compositor.set_comp_ratio(choice.comp);
        compositor.set_fx_ratio(choice.fx);
        return;
    }
    std::cout << "COMP ERROR\n";
}

void init_bgfx_options_pre_init() {
    register_once(resolution_option);
    resolution_option->set_default("High");
}

void default_resolution_for_renderer(bool software) {
    // Drawing on the processor, "High" costs more than twice "Low".
    if (resolution_option) resolution_option->set_default(software ? "Low" : "High");
}

void init_bgfx_options_post_init() {
    g_enable_backgrounds = true;
    g_enable_glow = true;
    static SimpleBool* backgrounds = nullptr;
    static SimpleBool* glow = nullptr;
    static SimpleBool* internet = nullptr;
    register_once(backgrounds, "Backgrounds", &g_enable_backgrounds);
    register_once(glow, "Glow Effects", &g_enable_glow);
    register_once(internet, "Internet", &g_enable_internet);
}

}  // namespace qar
