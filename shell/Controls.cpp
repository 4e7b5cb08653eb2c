/*
 * Converts between control or key-code numbers and their names, and keeps a table from each key
 * code and mouse button to the control it triggers. Name lookups search fixed tables indexed by
 * the enum values, so table order must follow the enums. ControlScheme begins from default
 * bindings. The stream operators write and read a text form, and writing compares with a freshly
 * built default scheme so that reading the text over the defaults restores the saved bindings.
 */
#include "shell/Controls.hpp"

#include <array>
#include <cstring>

namespace qar {

namespace {

// Indexed by Control::Enum; the name "None" has no entry and comes out of control_for_name's
// fallback.
constexpr std::array<const char*, 8> control_names = {
    "Up", "Down", "Left", "Right", "PickupDrop", "UseItem", "RestartLevel", "Menu"};

// Indexed by KeyCode: 63 names for codes 0-62 and an empty last entry, which keycode_for_name
// never reaches because it stops at Count.
constexpr std::array<const char*, 64> key_names = {
    "Unknown", "Esc", "Return", "Space", "Tab",
    "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12",
    "0", "1", "2", "3", "4", "5", "6", "7", "8", "9",
    "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M",
    "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z",
    "Backspace", "Delete", "Ctrl", "Alt", "Shift", "Super", "Up", "Down", "Left", "Right",
    ""};

bool in_range(int i, int n) { return i >= 0 && i < n; }

}  // namespace

const char* name_for_control(int control) {
    return in_range(control, int(control_names.size())) ? control_names[control] : "None";
}

Control::Enum control_for_name(const std::string& name) {
    for (std::size_t i = 0; i < control_names.size(); ++i)
        if (name == control_names[i]) return Control::Enum(i);
    return Control::None;
}

const char* name_for_keycode(int code) { return in_range(code, KeyCodes::Count) ? key_names[code] : ""; }

KeyCode keycode_for_name(const std::string& name) {
    for (int i = 0; i < KeyCodes::Count; ++i)
        if (name == key_names[i]) return KeyCode(i);
    return KeyCodes::Unknown;
}

ControlScheme::ControlScheme() {
    // The arrays have no initializer, so every slot is cleared before the defaults are applied.
    for (int& k : keys_) k = Control::None;
    for (int& b : buttons_) b = Control::None;
    using namespace KeyCodes;
    struct Default {
        KeyCode key;
        Control::Enum control;
    };
    static constexpr Default defaults[] = {
        {W, Control::Up},           {KeyCodes::Up, Control::Up},
        {S, Control::Down},         {KeyCodes::Down, Control::Down},
        {A, Control::Left},         {KeyCodes::Left, Control::Left},
        {D, Control::Right},        {KeyCodes::Right, Control::Right},
        {E, Control::PickupDrop},   {J, Control::PickupDrop},
        {Return, Control::PickupDrop},
        {K, Control::UseItem},      {Space, Control::UseItem},
        {R, Control::RestartLevel}, {Esc, Control::Menu},
    };
    // Several keys share a control, such as W and Up for Control::Up; keys not listed stay None.
    for (const Default& d : defaults) keys_[d.key] = d.control;
}

Control::Enum ControlScheme::key(int code) const {
    return in_range(code, key_count) ? Control::Enum(keys_[code]) : Control::None;
}

Control::Enum ControlScheme::button(int n) const {
    return in_range(n, button_count) ? Control::Enum(buttons_[n]) : Control::None;
}

void ControlScheme::bind_key(int code, Control::Enum control) {
    // in_range(control, Control::None) accepts only Up through Menu (0-7), so None and any other
    // value store None.
    if (in_range(code, key_count)) keys_[code] = in_range(control, Control::None) ? control : Control::None;
}

void ControlScheme::bind_button(int n, Control::Enum control) {
    if (in_range(n, button_count)) buttons_[n] = in_range(control, Control::None) ? control : Control::None;
}

std::ostream& operator<<(std::ostream& out, const ControlScheme& scheme) {
    // Loading starts from the defaults, so a default key the player unbound
    // is written as "None"; otherwise it would come back at the next start.
    const ControlScheme defaults;
    // A key is written if it is bound now or by default: an unbound Esc, Menu by default, gives
    // "key Esc None", while a non-default key left unbound is omitted.
    for (int k = 0; k < ControlScheme::key_count; ++k)
        if (scheme.key(k) != Control::None || defaults.key(k) != Control::None)
            out << "key " << name_for_keycode(k) << " " << name_for_control(scheme.key(k)) << "\n";
    for (int b = 0; b < ControlScheme::button_count; ++b)
        if (scheme.button(b) != Control::None)
            out << "button " << b << " " << name_for_control(scheme.button(b)) << "\n";
    return out;
}

std::istream& operator>>(std::istream& in, ControlScheme& scheme) {
    std::string word;
    // Any other first word skips straight to reading the control word, so that record takes two
    // words and binds nothing.
    while (in.good() && in >> word) {
        int key = -1, button = -1;
        if (word == "key") {
            std::string name;
            if (!(in >> name)) break;
            // An unknown name gives code 0, which is still bound below, so the binding of Unknown
            // takes the control.
            key = keycode_for_name(name);
        } else if (word == "button") {
            int n = 0;
            if (!(in >> n)) break;  // a number that does not parse ends the reading
            // A number outside 0-31 still consumes its control word but binds nothing.
            if (n >= 0 && n < ControlScheme::button_count) button = n;
        }
        std::string control;
        if (!(in >> control)) break;
        if (key >= 0) scheme.bind_key(key, control_for_name(control));
        if (button >= 0) scheme.bind_button(button, control_for_name(control));
    }
    return in;
}

}  // namespace qar
